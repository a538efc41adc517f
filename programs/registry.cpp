/*
 * Builds one table of the suite's programs and answers from it what can be started, what the
 * manual page says and which keys show a letter or spell a word. The table is made at the first
 * call that needs it and stays until the process ends, so references into it stay good. An entry
 * holds a function that makes its program, and add_programs wraps that with the run's learner,
 * whose session receives answers and finished tests through callbacks. The session and the lesson
 * library are held by address, so both must outlast the suite.
 */
#include "programs/registry.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "alphabet/handshow.h"
#include "alphabet/wordhand.h"
#include "lesson/engine.h"
#include "lessons/built_in.h"
#include "lessons/progress_report/progress_report.h"
#include "lessons/quizabc/quizabc.h"
#include "lessons/quizword/quizword.h"
#include "lessons/review/review.h"
#include "menu/foyer.h"
#include "programs/teacher_lessons.h"
#include "progress/session.h"

namespace kolvari {

namespace {

// For programs that record nothing: the session is accepted to fit entry_maker and then ignored.
template <class P>
entry_maker maker() {
  return [](services& rt, progress::session&) { return std::make_unique<P>(rt); };
}

// Each question of a test goes to the learner's answers.
std::unique_ptr<program> recorded_engine(services& rt, progress::session& learner,
                                         const lesson_description& lesson) {
  auto made = std::make_unique<lesson_engine>(rt, lesson);
  // The callbacks hold the learner, the services and the lesson by reference, so the engine must
  // not outlive any of the three.
  made->on_answer = [&learner, &rt, &lesson](const std::string& word, const key_text& typed,
                                             int wrong, bool right) {
    // The 0 stands where QUIZWORD passes its spelling speed, because a sign has none.
    learner.record(progress::item::sign(lesson.name, word), typed,
                   progress::outcome_of(wrong, right), rt.clock_seconds(), 0,
                   rt.take_waited_seconds());
  };
  made->on_finished = [&learner, &rt, &lesson](int right, int questions) {
    learner.finished_test(lesson.name, right, questions, rt.clock_seconds());
  };
  return made;
}

// Only the accessor is stored. It is called when the program is made, so building the table reads
// no lesson file.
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
      // An empty letter is recorded as '?', where letter[0] would give the null character.
      learner.record(progress::item::letter(letter.empty() ? '?' : letter[0]), typed,
                     progress::outcome_of(wrong, right), rt.clock_seconds(), 0,
                     rt.take_waited_seconds());
    };
    made->on_finished = [&learner, &rt](int right, int questions) {
      // The test is filed under this literal, which nothing ties to the entry's name in the table;
      // a rename has to change both.
      learner.finished_test("QUIZABC", right, questions, rt.clock_seconds());
    };
    return made;
  };
}

entry_maker recorded_quizword() {
  return [](services& rt, progress::session& learner) -> std::unique_ptr<program> {
    auto made = std::make_unique<quizword>(rt);
    made->on_answer = [&learner, &rt](const word_answer& a) {
      // The one recorder here that passes a speed, taken from the answer itself, so the record
      // tells how fast the word was spelled.
      learner.record(progress::item::word(a.word), a.typed,
                     progress::outcome_of(a.wrong_tries, a.right), rt.clock_seconds(), a.speed,
                     rt.take_waited_seconds());
    };
    made->on_finished = [&learner, &rt](int right, int questions) {
      learner.finished_test("QUIZWORD", right, questions, rt.clock_seconds());
    };
    return made;
  };
}

// Makes a program that works over many lessons at once. The list comes by value and is moved on,
// so the program gets its own vector of pointers while the lessons stay where they are.
template <class P>
lessons_maker over_lessons() {
  return [](services& rt, progress::session& learner, std::vector<const lesson_description*> lessons) {
    return std::make_unique<P>(rt, learner, std::move(lessons));
  };
}

// The manual page tells the lessons in two groups, as FOYER and ANNEX offer them.
constexpr const char* drama_lessons = "The three drama lessons: signs of theater words.";
// Lessons share this very paragraph so that with_program_entries can join them under one heading.
// It joins neighbours only, so a program of code placed between two of these lessons splits them
// into separate entries with the same text.
constexpr const char* annex_lessons =
    "Signs of describing words (TRAITS, always in practice), feelings (MOODS) and emotions\n"
    "(HEARTS).";

// Turns a lesson's row into an entry. A nonzero annex_place decides two things together: which
// manual paragraph it gets and whether it has a choice in ANNEX. The accessor goes in twice,
// inside the maker and as `lesson`, by which others tell a lesson from a program of code.
program_entry lesson_program(const built_in_lesson& l) {
  program_entry e{.name = l.name,
                  .teaches = l.teaches,
                  .make = recorded_lesson(l.read),
                  .lesson = l.read,
                  .keys = lesson_keys,
                  .manual = l.annex_place ? annex_lessons : drama_lessons};
  if (l.annex_place)
    e.in_annex = annex_choice{.title = l.title,
                              .lines = {l.menu_lines.begin(), l.menu_lines.end()},
                              .practice_only = l.practice_only};
  return e;
}

std::string letter_keys_of(char letter) {
  return std::string(1, letter);
}

// The keys answer the speed question first and then give the word: "cat" at speed 2 becomes
// "2{ENTER}cat{ENTER}".
std::string spelling_keys_of(std::string_view word, int speed) {
  return std::to_string(speed) + "{ENTER}" + std::string(word) + "{ENTER}";
}

// A menu's choices by number, and the answers to its questions.
constexpr program_keys menu_keys = {"1234567890ptyn", "1234567890ptyn"};
constexpr program_keys letter_keys = {"qwertyuiopasdfghjklzxcvbnm", "yn"};

// ANNEX's choices in its order: each lesson at the place its file gives, the programs of
// code in the places left, in this order.
std::vector<program_entry> annex_programs() {
  // REVIEW and PROGRESS set make_over and leave make empty, which is how add_programs knows to
  // hand them the run's lessons.
  std::vector<program_entry> code = {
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
  std::vector<const built_in_lesson*> placed;
  for (const built_in_lesson& l : built_in_lesson_rows())
    if (l.annex_place) placed.push_back(&l);
  // Stable, so lessons that give the same place keep the order of their rows.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const built_in_lesson* a, const built_in_lesson* b) {
                     return a->annex_place < b->annex_place;
                   });
  std::vector<program_entry> out;
  auto next_code = code.begin();
  auto next_lesson = placed.begin();
  // Merges the two lists, one entry a turn. With lessons at places 1, 2 and 4, the result is
  // lesson, lesson, QUIZWORD, lesson, REVIEW, PROGRESS.
  while (next_code != code.end() || next_lesson != placed.end()) {
    const int place = static_cast<int>(out.size()) + 1;
    // Less-or-equal lets a lesson whose place is already taken go in at the next one: two lessons
    // at place 1 come out first and second. Once the code runs out, the remaining lessons follow
    // whatever place they give, so the other branch never reads past the end of the code.
    if (next_lesson != placed.end() &&
        ((*next_lesson)->annex_place <= place || next_code == code.end()))
      out.push_back(lesson_program(**next_lesson++));
    else
      out.push_back(std::move(*next_code++));
  }
  return out;
}

// The order matters beyond looks: first_program takes the front entry, so FOYER must stay first,
// and the manual page lists and joins entries in this order.
std::vector<program_entry> make_entries() {
  std::vector<program_entry> table = {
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
  };
  // FOYER's lessons, as it lists them itself.
  for (const built_in_lesson& l : built_in_lesson_rows())
    if (!l.annex_place) table.push_back(lesson_program(l));
  table.push_back({.name = "WORDHAND",
                   .teaches = "fingerspells the words you type",
                   .make = maker<wordhand>(),
                   .keys = {"1234567890qwertyuiopasdfghjklzxcvbnm {BS}",
                            "1234567890qwertyuiopasdfghjklzxcvbnm {BS}"},
                   .manual = "Fingerspells the words you type, at one of three speeds.",
                   .keys_spelling = spelling_keys_of});
  // Neither make nor make_over is set here. add_programs takes that to mean the menu built from
  // the collected choices, so another entry left without both would also open as ANNEX.
  table.push_back(
      {.name = "ANNEX",
       .teaches = "more choices: describing words, feelings, emotions, reading fingerspelling",
       .keys = menu_keys,
       .manual = "More choices: the lessons of describing words, feelings and emotions, and reading\n"
                 "fingerspelling."});
  for (program_entry& e : annex_programs()) table.push_back(std::move(e));
  return table;
}

const std::vector<program_entry>& entries() {
  // Built once, at the first call, and never changed after. The spans, names and entry references
  // handed out below rely on that.
  static const std::vector<program_entry> table = make_entries();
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

// Gives the first entry that passes the test. Finding none is a mistake in the table, not in the
// user's input, hence a logic_error.
const program_entry& entry_that(bool (*does)(const program_entry&)) {
  for (const program_entry& e : entries())
    if (does(e)) return e;
  throw std::logic_error("no program of the registry does that");
}

}  // namespace

// Found by what the entry can do rather than by name, so the table alone decides which program it
// is.
const program_entry& letter_shower() {
  return entry_that([](const program_entry& e) { return e.keys_showing_letter != nullptr; });
}

const program_entry& word_speller() {
  return entry_that([](const program_entry& e) { return e.keys_spelling != nullptr; });
}

// Only the first marker in the page is replaced. Without one the page comes back unchanged, and
// `missing` is filled only if still empty, so a problem the caller noted earlier is not
// overwritten.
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
  // The header has no step because the body moves i to the end of each group. Paragraphs are
  // compared by their text, not by pointer.
  for (std::size_t i = 0; i < all.size();) {
    std::size_t end = i + 1;
    while (end < all.size() && std::string_view(all[end].manual) == all[i].manual) ++end;
    text += ".TP\n";
    if (end - i == 1) {
      text += std::string(".B ") + all[i].name + "\n";
    } else {
      // .BR alternates bold and roman, so the names come out bold and the quoted commas plain:
      // three names give .BR A ", " B ", " C.
      text += ".BR";
      for (std::size_t k = i; k < end; ++k)
        text += std::string(k == i ? " " : " \", \" ") + all[k].name;
      text += "\n";
    }
    text += std::string(all[i].manual) + "\n";
    i = end;
  }
  // The marker includes its own line break and the text ends with one, so the template's next line
  // still starts on a line of its own.
  out.replace(at, programs_marker.size(), text);
  return out;
}

// Keeps the address of what each accessor returns, so an accessor must return a lesson that stays
// in place, not one made for the call.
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

// With nothing due the row reads "-nothing due today: signs, letters, words"; with twelve items it
// starts "-12 due today".
std::string due_today_line(const progress::session& learner,
                           const std::vector<const lesson_description*>& lessons) {
  const std::size_t due = review_due(learner, lessons).size();
  return "-" + (due == 0 ? std::string("nothing") : std::to_string(due)) +
         " due today: signs, letters, words";
}

}  // namespace

bool suite_has(std::string_view name, const lesson_library* lessons) {
  // Only the name asked for is put in capitals, so names in the table must be written in capitals
  // to be found.
  const std::string wanted = upper_case(name);
  if (wanted == your_lessons_program) return true;
  for (const program_entry& e : registry())
    if (wanted == e.name) return true;
  return lessons && lessons->teachers().find(wanted);
}

void add_programs(suite& s, progress::session& learner, const lesson_library* lessons) {
  // Static because the makers below keep this pointer after the function returns.
  static const lesson_library built_in_only;
  if (!lessons) lessons = &built_in_only;
  const teacher_lessons* extra = &lessons->teachers();
  // A teacher's lessons are reviewed and counted as the built-in ones, after them, read when
  // a program first asks for them: a start that shows FOYER reads no lesson (in the page a
  // third of the time to its first picture).
  std::vector<annex_choice> choices;
  for (const program_entry& e : registry())
    if (e.in_annex) {
      // A copy, since the registry is shared and constant. The entry leaves the choice's program
      // unset, and it is filled in here from the entry's name.
      choices.push_back(*e.in_annex);
      choices.back().program = e.name;
      // A run that keeps progress says on REVIEW's row how much waits for it.
      if (std::string_view(e.name) == "REVIEW")
        choices.back().first_line_now = [lessons, &learner](services&) {
          return learner.answers.keeping() ? due_today_line(learner, lessons->all())
                                           : std::string();
        };
    }
  // Refused ones too: a teacher who starts from the desktop sees why there. Without any,
  // the list has its way back alone, for one who names it.
  if (!extra->choices().empty()) choices.push_back(your_lessons_choice(your_lessons_program));
  const std::vector<annex_choice>& listed = extra->choices();
  choice_menu_form form = your_lessons_form();
  if (extra->unread() > 0) form.footnote = extra->unread_line();
  // Added even when the list is empty, because suite_has accepts this name without looking at the
  // lessons. The maker holds copies of the list and the form.
  s.add(
      your_lessons_program,
      [listed, form](services& rt) { return std::make_unique<annex>(rt, listed, form); },
      menu_keys);
  // These run through the same recording engine as the built-in lessons. The maker holds a bare
  // pointer to the lesson, which the library must keep alive.
  for (const lesson_description* l : extra->lessons())
    s.add(
        l->name, [l, &learner](services& rt) { return recorded_engine(rt, learner, *l); },
        lesson_keys);
  // Has to come after the choices are complete: ANNEX's maker copies the list as it stands here,
  // and a later addition would not show in the menu.
  for (const program_entry& e : registry()) {
    if (e.make)
      s.add(
          e.name, [make = e.make, &learner](services& rt) { return make(rt, learner); }, e.keys);
    else if (e.make_over)
      s.add(
          e.name,
          [lessons, make = e.make_over, &learner](services& rt) {
            // The full list is asked for when the program is made, not when it is added, so adding
            // it reads no lesson.
            return make(rt, learner, lessons->all());
          },
          e.keys);
    else
      s.add(
          e.name, [choices](services& rt) { return std::make_unique<annex>(rt, choices); }, e.keys);
  }
}

}  // namespace kolvari
