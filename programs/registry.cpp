#include "programs/registry.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "alphabet/handshow.h"
#include "alphabet/wordhand.h"
#include "lesson/engine.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/progress_report/progress_report.h"
#include "lessons/quizabc/quizabc.h"
#include "lessons/quizword/quizword.h"
#include "lessons/review/review.h"
#include "lessons/traits/traits.h"
#include "menu/foyer.h"
#include "programs/teacher_lessons.h"
#include "progress/session.h"

namespace kolvari {

namespace {

template <class P>
entry_maker maker() {
  return [](services& rt, progress::session&) { return std::make_unique<P>(rt); };
}

// Each question of a test goes to the learner's answers.
std::unique_ptr<program> recorded_engine(services& rt, progress::session& learner,
                                         const lesson_description& lesson) {
  auto made = std::make_unique<lesson_engine>(rt, lesson);
  made->on_answer = [&learner, &rt, &lesson](const std::string& word, const key_text& typed,
                                             int wrong, bool right) {
    learner.record(progress::item::sign(lesson.name, word), typed,
                   progress::outcome_of(wrong, right), rt.clock_seconds());
  };
  return made;
}

entry_maker recorded_lesson(lesson_accessor read) {
  return [read](services& rt, progress::session& learner) {
    return recorded_engine(rt, learner, read());
  };
}

entry_maker recorded_quizabc() {
  return [](services& rt, progress::session& learner) -> std::unique_ptr<program> {
    auto made = std::make_unique<quizabc>(rt);
    made->on_answer = [&learner, &rt](const std::string& letter, const key_text& typed, int wrong,
                                      bool right) {
      learner.record(progress::item::letter(letter.empty() ? '?' : letter[0]), typed,
                     progress::outcome_of(wrong, right), rt.clock_seconds());
    };
    return made;
  };
}

entry_maker recorded_quizword() {
  return [](services& rt, progress::session& learner) -> std::unique_ptr<program> {
    auto made = std::make_unique<quizword>(rt);
    made->on_answer = [&learner, &rt](const word_answer& a) {
      learner.record(progress::item::word(a.word), a.typed,
                     progress::outcome_of(a.wrong_tries, a.right), rt.clock_seconds(), a.speed);
    };
    return made;
  };
}

template <class P>
lessons_maker over_lessons() {
  return [](services& rt, progress::session& learner, std::vector<const lesson_description*> lessons) {
    return std::make_unique<P>(rt, learner, std::move(lessons));
  };
}

// `name` is the one its file gives: the registry is read at every start, the lesson only
// when its program is.
program_entry lesson_program(const char* name, lesson_accessor lesson, const char* teaches,
                             const char* manual, std::optional<annex_choice> in_annex = std::nullopt) {
  return {.name = name,
          .teaches = teaches,
          .make = recorded_lesson(lesson),
          .lesson = lesson,
          .in_annex = std::move(in_annex),
          .keys = lesson_keys,
          .manual = manual};
}

// The manual page tells the lessons in two groups, as FOYER and ANNEX offer them.
constexpr const char* drama_lessons = "The three drama lessons: signs of theater words.";
constexpr const char* annex_lessons =
    "Signs of describing words (TRAITS, always in practice), feelings (MOODS) and emotions\n"
    "(HEARTS).";

std::string letter_keys_of(char letter) {
  return std::string(1, letter);
}

std::string spelling_keys_of(std::string_view word, int speed) {
  return std::to_string(speed) + "{ENTER}" + std::string(word) + "{ENTER}";
}

// A menu's choices by number, and the answers to its questions.
constexpr program_keys menu_keys = {"1234567890ptyn", "1234567890ptyn"};
constexpr program_keys letter_keys = {"qwertyuiopasdfghjklzxcvbnm", "yn"};

const std::vector<program_entry>& entries() {
  static const std::vector<program_entry> table = {
      {.name = "FOYER",
       .teaches = "the main menu",
       .make = maker<foyer>(),
       .keys = menu_keys,
       .manual = "The main menu: the alphabet, three drama lessons, the fingerspeller, more choices, end.\n"
                 "For the alphabet and the lessons it asks whether to practise or to be tested, and for a\n"
                 "test whether you want sound."},
      {.name = "HANDSHOW",
       .teaches = "the hand of any letter you press",
       .make = maker<handshow>(),
       .keys = letter_keys,
       .manual = "Shows the hand of any letter you press; J and Z move.",
       .keys_showing_letter = letter_keys_of},
      {.name = "QUIZABC",
       .teaches = "a test of the manual alphabet",
       .make = recorded_quizabc(),
       .keys = letter_keys,
       .manual = "Tests you on the letters of the manual alphabet."},
      lesson_program("CURTAIN1", curtain1_lesson,
                     "produce, direct, theater, stage, manage, performance, performer", drama_lessons),
      lesson_program("CURTAIN2", curtain2_lesson,
                     "improvise, scene, role, script, costume, make-up, rehearse", drama_lessons),
      lesson_program("CURTAIN3", curtain3_lesson,
                     "act, drama, comedy, tragedy, program, audience, ballet", drama_lessons),
      {.name = "WORDHAND",
       .teaches = "fingerspells the words you type",
       .make = maker<wordhand>(),
       .keys = {"1234567890qwertyuiopasdfghjklzxcvbnm {BS}",
                "1234567890qwertyuiopasdfghjklzxcvbnm {BS}"},
       .manual = "Fingerspells the words you type, at one of three speeds.",
       .keys_spelling = spelling_keys_of},
      {.name = "ANNEX",
       .teaches = "more choices: describing words, feelings, emotions, reading fingerspelling",
       .keys = menu_keys,
       .manual = "More choices: the lessons of describing words, feelings and emotions, and reading\n"
                 "fingerspelling."},
      lesson_program("TRAITS", traits_lesson,
                     "brighter, darker, faster, slower, louder, little, big, quieter", annex_lessons,
                     annex_choice{.title = "Traits",
                                  .lines = {"-brighter, darker, faster, slower,",
                                            "-louder, little, big, quieter (always practice)"},
                                  .practice_only = true}),
      lesson_program("MOODS", moods_lesson,
                     "embarrassed, relieved, jealous, surprised, enthusiastic, curious, "
                     "discouraged, frustrated",
                     annex_lessons,
                     annex_choice{.title = "Feelings",
                                  .lines = {"-embarrassed, relieved, jealous, surprised,",
                                            "-enthusiastic, curious, discouraged, frustrated"}}),
      lesson_program(
          "HEARTS", hearts_lesson, "love, angry, sad, happy, hurt, proud, afraid, sorry", annex_lessons,
          annex_choice{.title = "Emotions",
                       .lines = {"-love, angry, sad, happy, hurt, proud, afraid, sorry"}}),
      {.name = "QUIZWORD",
       .teaches = "reading fingerspelling: a word spelled hand by hand, typed back",
       .make = recorded_quizword(),
       .in_annex = annex_choice{.title = "Spelling",
                                .lines = {"-Read fingerspelling: watch a word, then type it"}},
       .keeps = quizword::kept_keys,
       .keys = {"qwertyuiopasdfghjklzxcvbnm {BS}+-", "1234567890yn"},
       .manual = "Reading fingerspelling: spells short, medium, long or any words hand by hand, with no\n"
                 "letter printed, at 0.5 to 5 letters a second, and you type what it was; in practice until\n"
                 "Esc, or a test of ten words with your score."},
      {.name = "REVIEW",
       .teaches = "what your progress says is due: signs, letters and spelled words",
       .in_annex = annex_choice{.title = "Review",
                                .lines = {"-what is due again: signs, letters, words"},
                                .practice_only = true},
       .make_over = over_lessons<review>(),
       .manual = "Asks what your answers say is due again: signs, letters and spelled words, scheduled by\n"
                 "FSRS; right at the first try is good, at the second hard, a miss again. Three items never\n"
                 "asked come in at a time; when nothing is due it says when the next item is."},
      {.name = "PROGRESS",
       .teaches = "what you have learned: per lesson, the words missed, answers a day",
       .in_annex = annex_choice{.title = "Progress",
                                .lines = {"-signs learned and due, answers a day"},
                                .practice_only = true},
       .make_over = over_lessons<progress_report>(),
       .manual = "Per lesson the signs learned, due and new; the words missed most; answers a day over the\n"
                 "last 30 days; QUIZWORD's comfortable speed."},
  };
  return table;
}

}  // namespace

std::span<const program_entry> registry() {
  return entries();
}

std::string_view first_program() {
  return entries().front().name;
}

namespace {

const program_entry& entry_that(bool (*does)(const program_entry&)) {
  for (const program_entry& e : entries())
    if (does(e)) return e;
  throw std::logic_error("no program of the registry does that");
}

}  // namespace

const program_entry& letter_shower() {
  return entry_that([](const program_entry& e) { return e.keys_showing_letter != nullptr; });
}

const program_entry& word_speller() {
  return entry_that([](const program_entry& e) { return e.keys_spelling != nullptr; });
}

std::string with_program_entries(std::string_view page, std::string* missing) {
  std::string out(page);
  const std::size_t at = out.find(programs_marker);
  if (at == std::string::npos) {
    if (missing && missing->empty()) *missing = std::string(programs_marker);
    return out;
  }
  // Entries one after another with the same paragraph are one entry, their names together.
  std::string text;
  const auto all = registry();
  for (std::size_t i = 0; i < all.size();) {
    std::size_t end = i + 1;
    while (end < all.size() && std::string_view(all[end].manual) == all[i].manual) ++end;
    text += ".TP\n";
    if (end - i == 1) {
      text += std::string(".B ") + all[i].name + "\n";
    } else {
      text += ".BR";
      for (std::size_t k = i; k < end; ++k)
        text += std::string(k == i ? " " : " \", \" ") + all[k].name;
      text += "\n";
    }
    text += std::string(all[i].manual) + "\n";
    i = end;
  }
  out.replace(at, programs_marker.size(), text);
  return out;
}

std::vector<const lesson_description*> built_in_lessons() {
  std::vector<const lesson_description*> out;
  for (const program_entry& e : registry())
    if (e.lesson) out.push_back(&e.lesson());
  return out;
}

std::vector<kept_key> kept_keys() {
  std::vector<kept_key> out;
  for (const program_entry& e : registry()) out.insert(out.end(), e.keeps.begin(), e.keeps.end());
  return out;
}

namespace {

std::string due_today_line(const progress::session& learner,
                           const std::vector<const lesson_description*>& lessons) {
  const std::size_t due = review_due(learner, lessons).size();
  return "-" + (due == 0 ? std::string("nothing") : std::to_string(due)) +
         " due today: signs, letters, words";
}

}  // namespace

void add_programs(suite& s, progress::session& learner, const teacher_lessons* extra) {
  // A teacher's lessons are reviewed and counted as the built-in ones, after them.
  std::vector<const lesson_description*> all = built_in_lessons();
  if (extra) all.insert(all.end(), extra->lessons().begin(), extra->lessons().end());
  std::vector<annex_choice> choices;
  for (const program_entry& e : registry())
    if (e.in_annex) {
      choices.push_back(*e.in_annex);
      choices.back().program = e.name;
      // A run that keeps progress says on REVIEW's row how much waits for it.
      if (std::string_view(e.name) == "REVIEW")
        choices.back().first_line_now = [all, &learner](services&) {
          return learner.answers.keeping() ? due_today_line(learner, all) : std::string();
        };
    }
  // Refused ones too: a teacher who starts from the desktop sees why there.
  if (extra && !extra->choices().empty()) {
    choices.push_back(your_lessons_choice(your_lessons_program));
    const std::vector<annex_choice>& listed = extra->choices();
    choice_menu_form form = your_lessons_form();
    if (extra->unread() > 0) form.footnote = extra->unread_line();
    s.add(
        your_lessons_program,
        [listed, form](services& rt) { return std::make_unique<annex>(rt, listed, form); },
        menu_keys);
    for (const lesson_description* l : extra->lessons())
      s.add(
          l->name, [l, &learner](services& rt) { return recorded_engine(rt, learner, *l); },
          lesson_keys);
  }
  for (const program_entry& e : registry()) {
    if (e.make)
      s.add(
          e.name, [make = e.make, &learner](services& rt) { return make(rt, learner); }, e.keys);
    else if (e.make_over)
      s.add(
          e.name,
          [all, make = e.make_over, &learner](services& rt) { return make(rt, learner, all); },
          e.keys);
    else
      s.add(
          e.name, [choices](services& rt) { return std::make_unique<annex>(rt, choices); }, e.keys);
  }
}

}  // namespace kolvari
