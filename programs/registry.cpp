#include "programs/registry.h"

#include <memory>
#include <vector>

#include "alphabet/handshow.h"
#include "alphabet/wordhand.h"
#include "lesson/engine.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/quizabc/quizabc.h"
#include "lessons/quizword/quizword.h"
#include "lessons/traits/traits.h"
#include "menu/foyer.h"
#include "programs/teacher_lessons.h"

namespace kolvari {

namespace {

template <class P>
program_maker maker() {
  return [](services& rt) { return std::make_unique<P>(rt); };
}

program_entry lesson_program(const lesson_description& lesson, const char* teaches,
                             std::optional<annex_choice> in_annex = std::nullopt) {
  return {lesson.name, teaches, lesson_maker(lesson), &lesson, std::move(in_annex)};
}

const std::vector<program_entry>& entries() {
  static const std::vector<program_entry> table = {
      {"FOYER", "the main menu", maker<foyer>()},
      {"HANDSHOW", "the hand of any letter you press", maker<handshow>()},
      {"QUIZABC", "a test of the manual alphabet", maker<quizabc>()},
      lesson_program(curtain1_lesson(),
                     "produce, direct, theater, stage, manage, performance, performer"),
      lesson_program(curtain2_lesson(),
                     "improvise, scene, role, script, costume, make-up, rehearse"),
      lesson_program(curtain3_lesson(), "act, drama, comedy, tragedy, program, audience, ballet"),
      {"WORDHAND", "fingerspells the words you type", maker<wordhand>()},
      {"ANNEX", "more choices: describing words, feelings, emotions, reading fingerspelling", {}},
      lesson_program(traits_lesson(),
                     "brighter, darker, faster, slower, louder, little, big, quieter",
                     annex_choice{.title = "Traits",
                                  .lines = {"-brighter, darker, faster, slower,",
                                            "-louder, little, big, quieter (always practice)"},
                                  .practice_only = true}),
      lesson_program(moods_lesson(),
                     "embarrassed, relieved, jealous, surprised, enthusiastic, curious, "
                     "discouraged, frustrated",
                     annex_choice{.title = "Feelings",
                                  .lines = {"-embarrassed, relieved, jealous, surprised,",
                                            "-enthusiastic, curious, discouraged, frustrated"}}),
      lesson_program(
          hearts_lesson(), "love, angry, sad, happy, hurt, proud, afraid, sorry",
          annex_choice{.title = "Emotions",
                       .lines = {"-love, angry, sad, happy, hurt, proud, afraid, sorry"}}),
      {.name = "QUIZWORD",
       .teaches = "reading fingerspelling: a word spelled hand by hand, typed back",
       .make = maker<quizword>(),
       .in_annex = annex_choice{.title = "Spelling",
                                .lines = {"-Read fingerspelling: watch a word, then type it"}},
       .keeps = quizword::kept_keys},
  };
  return table;
}

}  // namespace

std::span<const program_entry> registry() {
  return entries();
}

std::vector<kept_key> kept_keys() {
  std::vector<kept_key> out;
  for (const program_entry& e : registry()) out.insert(out.end(), e.keeps.begin(), e.keeps.end());
  return out;
}

void add_programs(suite& s, const teacher_lessons* extra) {
  std::vector<annex_choice> choices;
  for (const program_entry& e : registry())
    if (e.in_annex) {
      choices.push_back(*e.in_annex);
      choices.back().program = e.name;
    }
  if (extra && !extra->lessons().empty()) {
    choices.push_back(your_lessons_choice(your_lessons_program));
    const std::vector<annex_choice>& listed = extra->choices();
    s.add(your_lessons_program, [listed](services& rt) {
      return std::make_unique<annex>(rt, listed, your_lessons_form());
    });
    for (const lesson_description* l : extra->lessons()) s.add(l->name, lesson_maker(*l));
  }
  for (const program_entry& e : registry()) {
    if (e.make)
      s.add(e.name, e.make);
    else
      s.add(e.name, [choices](services& rt) { return std::make_unique<annex>(rt, choices); });
  }
}

}  // namespace kolvari
