#include <memory>
#include <span>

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
}

std::span<const program_summary> program_summaries() {
  static constexpr program_summary summaries[] = {
      {"FOYER", "the main menu: the alphabet, the lessons, the fingerspeller"},
      {"QUIZABC", "tests you on the letters of the manual alphabet"},
      {"CURTAIN1", "drama lesson 1: signs of theater words"},
      {"CURTAIN2", "drama lesson 2: signs of theater words"},
      {"CURTAIN3", "drama lesson 3: signs of theater words"},
      {"HANDSHOW", "the manual alphabet: the hand of any letter you press"},
      {"WORDHAND", "fingerspells the words you type, at one of three speeds"},
      {"ANNEX", "more choices: the lessons of describing words, feelings and emotions"},
      {"TRAITS", "signs of describing words (practice)"},
      {"MOODS", "signs of feelings"},
      {"HEARTS", "signs of emotions"},
  };
  return summaries;
}

}  // namespace kolvari
