#pragma once
// What can be exported: the lessons' signs, the letters, spelled words and the sheets, named as
// on the command line (CURTAIN1:3, CURTAIN1:DIRECT, LETTER:J, SPELL:HAMLET, ALPHABET,
// SHEET:MOODS).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/recorder.h"
#include "lesson/engine.h"
#include "lesson/lesson.h"
#include "programs/teacher_lessons.h"

namespace kolvari {

// The registry's lessons, in its order.
const std::vector<const lesson_description*>& export_lessons();
const lesson_description* find_lesson(std::string_view name);

enum class export_kind { sign, letter, spell, alphabet, sheet };

struct export_target {
  export_kind kind = export_kind::sign;
  const lesson_description* lesson = nullptr;  // sign, sheet
  int number = 0;                              // sign: 1..N
  char letter = 0;                             // letter: 'A'..'Z'
  std::string word;                            // spell; the sign's word
  int speed = 1;                               // spell: WORDHAND's 1, 2 or 3
  bool left_handed = false;                    // mirrored
  bool screen_text = false;                    // the program's texts kept on the pictures
  // A teacher's lesson: its file read once, which `lesson` points into, handed to each run.
  std::shared_ptr<const lesson_library> own;
};

// A lesson file in place of a lesson's name: a path, told from a name by a `/` or a `.`.
bool names_lesson_file(std::string_view what);
// The teacher's lesson in the file at `path` as a target of `kind`; nullopt with `error`
// set to its first fault, or why it cannot be a lesson of its own.
std::optional<export_target> lesson_file_target(const std::string& path, std::string& error);

// nullopt with `error` set to one line naming what exists. A lesson may be a lesson file:
// SHEET:FILE, FILE:3, FILE:WORD.
std::optional<export_target> parse_target(std::string_view what, int speed, std::string& error);

// How the suite is run to show a sign, a letter or a spelled word.
sign_request request_for(const export_target& target);

}  // namespace kolvari
