#pragma once
// Every program of the suite, once: its name, what it teaches, how to make it, and for the
// lessons ANNEX lists, how its menu lists them. A new lesson is its folder plus one entry.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson.h"
#include "menu/annex.h"
#include "runtime/kept.h"
#include "runtime/suite.h"

namespace kolvari {

// A built-in lesson's accessor: the first call reads the lesson from its file.
using lesson_accessor = const lesson_description& (*)();

namespace progress {
struct session;
}

// A program made with what the learner has done, which the entry point of the run hands in.
using entry_maker = std::function<std::unique_ptr<program>(services&, progress::session&)>;
// The same, over every lesson of the run, the built-in ones first.
using lessons_maker = std::function<std::unique_ptr<program>(
    services&, progress::session&, std::vector<const lesson_description*>)>;

struct program_entry {
  const char* name;
  const char* teaches;
  entry_maker make;  // empty for ANNEX, made from the entries it lists, and beside make_over
  lesson_accessor lesson = nullptr;                     // what a lesson program is made from
  std::optional<annex_choice> in_annex = std::nullopt;  // its program is the entry's name
  std::span<const kept_key> keeps = {};                 // what it keeps for the learner
  lessons_maker make_over = {};                         // in place of make, for REVIEW and PROGRESS
  program_keys keys = any_keys;                         // the keys it takes, as it reads them
  const char* manual = "";  // the manual page's paragraph, in roff; the next entry's too if it is the same
  // What an exporter may have it show, as the keys that make it show that: a letter's hand,
  // a word spelled at a speed, 1 to 3. None where it shows neither.
  std::string (*keys_showing_letter)(char letter) = nullptr;
  std::string (*keys_spelling)(std::string_view word, int speed) = nullptr;
};

// What a lesson's program takes: the number of a word, and Y or N at its questions.
inline constexpr program_keys lesson_keys = {"1234567890", "yn"};

// In the order FOYER lists what it offers, then ANNEX and its lessons in its order.
std::span<const program_entry> registry();

// The program a run starts with unless it is told another.
std::string_view first_program();

// The program that shows a letter's hand, and the one that spells a word.
const program_entry& letter_shower();
const program_entry& word_speller();

// The manual page's template line that its list of programs takes the place of.
inline constexpr std::string_view programs_marker = ".\\\" PROGRAMS: from the registry\n";
// The template with that line replaced by an entry a program, in the registry's order;
// `missing`, if given, gets the line when the template lacks it.
std::string with_program_entries(std::string_view page, std::string* missing = nullptr);

// The lessons of the registry, in its order, each read from its file if it was not yet.
std::vector<const lesson_description*> built_in_lessons();

// What every program of the registry keeps, in the registry's order.
std::vector<kept_key> kept_keys();

class lesson_library;

// Whether the suite has a program of this name, case ignored: one of the registry's, "Your
// lessons" (YOUR-LESSONS), or, given the run's lessons, a teacher's lesson listed there.
bool suite_has(std::string_view name, const lesson_library* lessons = nullptr);

// Adds every program of the registry and "Your lessons" to the suite, each to be made with
// `learner`, and the library's teacher's lessons, with ANNEX's choice of "Your lessons" when
// there are any; the learner and the library must outlive the suite. Without a library, the
// built-in lessons alone.
void add_programs(suite& s, progress::session& learner, const lesson_library* lessons = nullptr);

}  // namespace kolvari
