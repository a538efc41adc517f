#include <memory>

#include "alphabet/handshow.h"
#include "alphabet/wordhand.h"
#include "app/lib/app.h"
#include "lesson/engine.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/quizabc/quizabc.h"
#include "lessons/quizword/quizword.h"
#include "lessons/traits/traits.h"
#include "menu/annex.h"
#include "menu/foyer.h"

namespace kolvari {

namespace {
template <class P>
program_maker maker() {
  return [](services& rt) { return std::make_unique<P>(rt); };
}
}  // namespace

void add_programs(suite& s) {
  s.add("FOYER", maker<foyer>());
  s.add("QUIZABC", maker<quizabc>());
  s.add("CURTAIN1", lesson_maker(curtain1_lesson()));
  s.add("CURTAIN2", lesson_maker(curtain2_lesson()));
  s.add("CURTAIN3", lesson_maker(curtain3_lesson()));
  s.add("HANDSHOW", maker<handshow>());
  s.add("WORDHAND", maker<wordhand>());
  s.add("ANNEX", maker<annex>());
  s.add("TRAITS", lesson_maker(traits_lesson()));
  s.add("MOODS", lesson_maker(moods_lesson()));
  s.add("HEARTS", lesson_maker(hearts_lesson()));
  s.add("QUIZWORD", maker<quizword>());
}

}  // namespace kolvari
