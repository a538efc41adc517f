/*
 * Holds the table that ties program names to the makers that build them. add_programs hands each
 * row to a suite, and program_names gives the names alone in the same order, so a new row reaches
 * both. Some rows build a class of their own, others wrap a lesson's data through lesson_maker.
 */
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
#include "lessons/traits/traits.h"
#include "menu/annex.h"
#include "menu/foyer.h"

namespace kolvari {

namespace {
template <class P>
program_maker maker() {
  return [](services& rt) { return std::make_unique<P>(rt); };
}

struct registered {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing. The lesson
  // functions run when add_programs calls it, not when the table is set up.
  program_maker (*make)();
};

const registered all_programs[] = {
    {"FOYER", [] { return maker<foyer>(); }},
    {"QUIZABC", [] { return maker<quizabc>(); }},
    {"CURTAIN1", [] { return lesson_maker(curtain1_lesson()); }},
    {"CURTAIN2", [] { return lesson_maker(curtain2_lesson()); }},
    {"CURTAIN3", [] { return lesson_maker(curtain3_lesson()); }},
    {"HANDSHOW", [] { return maker<handshow>(); }},
    {"WORDHAND", [] { return maker<wordhand>(); }},
    {"ANNEX", [] { return maker<annex>(); }},
    {"TRAITS", [] { return lesson_maker(traits_lesson()); }},
    {"MOODS", [] { return lesson_maker(moods_lesson()); }},
    {"HEARTS", [] { return lesson_maker(hearts_lesson()); }},
};
}  // namespace

void add_programs(suite& s) {
  for (const registered& p : all_programs) s.add(p.name, p.make());
}

std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const registered& p : all_programs) names.emplace_back(p.name);
  return names;
}

}  // namespace kolvari
