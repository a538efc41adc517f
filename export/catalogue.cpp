/*
 * Turns what was typed as an export's target into an export_target, and a target into the program
 * and keys with which the suite shows it. parse_target tries the forms in a fixed order: first
 * those that hold a lesson file, then ALPHABET, LETTER, SPELL and SHEET, and last a lesson's name.
 * The helpers that can fail hand back an empty result and put the reason in `error`. request_for
 * does no checking of its own and relies on a target that was filled in here.
 */
#include "export/catalogue.h"

#include "programs/registry.h"

#include "runtime/key_script.h"
#include "runtime/services.h"
#include "runtime/suite.h"

namespace kolvari {

const std::vector<const lesson_description*>& export_lessons() {
  static const std::vector<const lesson_description*> lessons = built_in_lessons();
  return lessons;
}

// The typed name may be in either case, but a lesson's own name is compared as it stands, so it is
// found only if it is kept in capitals.
const lesson_description* find_lesson(std::string_view name) {
  const std::string wanted = upper_case(name);
  for (const lesson_description* l : export_lessons())
    if (wanted == l->name) return l;
  return nullptr;
}

namespace {

std::string lesson_names() {
  std::string names;
  for (const lesson_description* l : export_lessons()) names += (names.empty() ? "" : ", ") + std::string(l->name);
  return names;
}

std::string numbered_words(const lesson_description& lesson) {
  std::string out;
  const std::vector<std::string> words = lesson_words(lesson);
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i ? ", " : "") + std::to_string(i + 1) + " " + words[i];
  return out;
}

const lesson_description* lesson_or_error(std::string_view name, std::string& error) {
  const lesson_description* lesson = find_lesson(name);
  if (!lesson) error = excerpt(name) + ": no lesson has this name; the lessons are " + lesson_names();
  return lesson;
}

// The sign of the target's lesson that `rest` names by number or word (capitals); `given`
// as it was typed, for the message.
std::optional<export_target> sign_of(export_target t, const std::string& rest, std::string_view given,
                                     std::string& error) {
  const std::vector<std::string> words = lesson_words(*t.lesson);
  // Numbers are compared as text against i + 1: `3` matches at index 2 and sets number 3, while
  // `03` matches nothing. A number still 0 afterwards means no match, so the target must come in
  // with 0.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (rest == words[i] || rest == std::to_string(i + 1)) t.number = static_cast<int>(i) + 1;
  if (t.number == 0) {
    error = excerpt(given) + ": " + t.lesson->name + " has no sign of this number or word; its signs are " +
            numbered_words(*t.lesson);
    return std::nullopt;
  }
  // The word is filled in even when a number was typed, because request_for passes it on.
  t.word = words[static_cast<std::size_t>(t.number - 1)];
  return t;
}

// What a target names, with the first lesson's third sign and its second by word.
std::string what_to_name() {
  // Needs at least one built-in lesson, and at least two words in the first.
  const lesson_description& first = *export_lessons().front();
  const std::string name = first.name;
  return "name a lesson's sign (" + name + ":3 or " + name + ":" + lesson_words(first)[1] +
         "), LETTER:A to Z, SPELL:WORD, ALPHABET or SHEET:LESSON";
}

}  // namespace

bool names_lesson_file(std::string_view what) {
  return what.find_first_of("/.") != std::string_view::npos;
}

std::optional<export_target> lesson_file_target(const std::string& path, std::string& error) {
  export_target t;
  lesson_source source{path, {}};
  std::string why;
  if (!read_lesson_text(path, source.text, why)) {
    error = excerpt(path) + ": " + why;
    return std::nullopt;
  }
  // The library is shared because t.lesson will point into it: whoever keeps the lesson pointer
  // must keep t.own as well. Moving the shared pointer into the target leaves the library where it
  // is.
  auto own = std::make_shared<const lesson_library>(std::vector<lesson_source>{std::move(source)});
  if (own->teachers().lessons().empty()) {
    error = own->teachers().notices().front();
    return std::nullopt;
  }
  t.lesson = own->teachers().lessons().front();
  t.own = std::move(own);
  return t;
}

std::optional<export_target> parse_target(std::string_view what, int speed, std::string& error) {
  // Emptied first because the SPELL branch reads a non-empty error as a failed check.
  error.clear();
  const std::string upper = upper_case(what);
  // The position is found in the capitals but also used to cut `what`, so both must have the same
  // length. Without a colon, head is the whole text and rest is empty.
  const std::size_t colon = upper.find(':');
  const std::string head = upper.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : upper.substr(colon + 1);
  if (head == "SHEET" && names_lesson_file(what.substr(colon + 1))) {
    auto t = lesson_file_target(std::string(what.substr(colon + 1)), error);
    if (t) t->kind = export_kind::sheet;
    return t;
  }
  // A file's name may hold colons itself: the sign follows the last.
  const std::size_t last_colon = what.rfind(':');
  // With `my:plays/moods.txt:3` the file is `my:plays/moods.txt` and the sign is 3.
  if (last_colon != std::string_view::npos && names_lesson_file(what.substr(0, last_colon))) {
    auto t = lesson_file_target(std::string(what.substr(0, last_colon)), error);
    if (!t) return std::nullopt;
    return sign_of(std::move(*t), upper.substr(last_colon + 1), what.substr(last_colon + 1), error);
  }
  export_target t;
  if (upper == "ALPHABET") {
    t.kind = export_kind::alphabet;
    return t;
  }
  if (colon == std::string::npos) {
    error = excerpt(what) + ": " + what_to_name();
    return std::nullopt;
  }
  if (head == "LETTER") {
    if (rest.size() != 1 || rest[0] < 'A' || rest[0] > 'Z') {
      error = excerpt(what.substr(colon + 1)) + ": a letter to show is one of the letters A to Z";
      return std::nullopt;
    }
    t.kind = export_kind::letter;
    t.letter = rest[0];
    t.word = rest;
    return t;
  }
  if (head == "SPELL") {
    // Blanks at the ends show nothing: the word ends with its last letter.
    const std::size_t first = rest.find_first_not_of(' ');
    // ` TO BE ` becomes `TO BE`, the inner blank kept. A word of blanks alone becomes empty and
    // gets the message for a missing letter.
    rest = first == std::string::npos ? std::string() : rest.substr(first, rest.find_last_not_of(' ') - first + 1);
    // WORDHAND spells capitals and blanks; LIST is its word for asking again.
    const std::string given = excerpt(what.substr(colon + 1));
    bool letters = true;
    // An empty word passes this loop, so emptiness needs its own test below. The length is
    // measured after trimming.
    for (char c : rest) letters = letters && ((c >= 'A' && c <= 'Z') || c == ' ');
    if (!letters) error = given + ": a word to spell may have only the letters A to Z and blanks";
    else if (rest.empty()) error = given + ": a word to spell needs at least one letter";
    else if (rest.size() > services::max_line)
      error = given + ": a word to spell may have at most " + std::to_string(services::max_line) + " letters and blanks";
    // WORDHAND takes LIST as asking for a word again.
    else if (rest == "LIST") error = given + ": the fingerspeller takes LIST as asking again, so it cannot spell it";
    if (!error.empty()) return std::nullopt;
    if (speed < 1 || speed > 3) {
      error = "--speed " + std::to_string(speed) + ": the speeds are 1, 2 and 3";
      return std::nullopt;
    }
    t.kind = export_kind::spell;
    t.word = rest;
    t.speed = speed;
    return t;
  }
  if (head == "SHEET") {
    t.lesson = lesson_or_error(rest, error);
    if (!t.lesson) return std::nullopt;
    t.kind = export_kind::sheet;
    return t;
  }
  t.lesson = lesson_or_error(head, error);
  if (!t.lesson) {
    // Replaces the message from lesson_or_error, since text in this place could also have been
    // meant as one of the other forms.
    error = excerpt(head) + ": no lesson has this name; the lessons are " + lesson_names() + "; or name " +
            "LETTER:A to Z, SPELL:WORD, ALPHABET or SHEET:LESSON";
    return std::nullopt;
  }
  return sign_of(std::move(t), rest, what.substr(colon + 1), error);
}

sign_request request_for(const export_target& t) {
  sign_request r;
  r.word = t.word;
  r.left_handed = t.left_handed;
  r.screen_text = t.screen_text;
  r.lessons = t.own;
  // Sheets and the alphabet get no program or keys here; their pictures come from record_lesson
  // and record_letters instead.
  switch (t.kind) {
    case export_kind::sign:
      r.program = t.lesson->name;
      r.mode = 3;
      r.keys = std::to_string(t.number);
      break;
    case export_kind::letter:
      r.program = letter_shower().name;
      r.keys = letter_shower().keys_showing_letter(t.letter);
      break;
    case export_kind::spell:
      r.program = word_speller().name;
      r.keys = word_speller().keys_spelling(t.word, t.speed);
      r.spelled = true;
      break;
    case export_kind::alphabet:
    case export_kind::sheet:
      break;
  }
  return r;
}

}  // namespace kolvari
