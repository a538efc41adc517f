#pragma once
// Lesson files: a lesson_description as a TOML text that a teacher writes in an editor, read
// back with every fault found, and written out again. docs/lesson-files.md tells the format.
#include <cstddef>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson.h"

namespace kolvari {

inline constexpr int lesson_file_format = 1;

// What a file may ask for. A file is outside input: none of these can be passed, so no file
// can make the suite run out of memory or keep a learner waiting for ever.
struct lesson_file_limits {
  static constexpr std::size_t most_bytes = 1u << 20;
  static constexpr int most_signs = 9;            // answered by the keys 1 to 9
  static constexpr std::size_t most_text = 1000;  // characters of one draw text or shape
  static constexpr int most_steps = 200;
  static constexpr int most_passes = 10;
  static constexpr long most_steps_run = 10000;  // repeats counted
  static constexpr long most_drawing = 200000;   // characters drawn by one showing of a sign
  static constexpr double most_pause = 10;
  static constexpr double most_sign_seconds = 60;  // no key is read while a sign plays
};

struct lesson_fault {
  int line = 0, column = 0;  // from 1
  std::string message;       // what is wrong, and what is expected
};

// A lesson as read from its file. Its description's texts point into the reading, which is
// why it is neither copied nor moved.
class lesson_file {
 public:
  lesson_file() = default;
  lesson_file(const lesson_file&) = delete;
  lesson_file& operator=(const lesson_file&) = delete;

  lesson_description lesson{};
  std::vector<lesson_fault> faults;    // in the order of the file; none when the lesson runs
  std::vector<lesson_fault> notes;     // what was left unchecked, and why; no fault
  int name_line = 1, name_column = 1;  // where the name is

  // A text that lives as long as the reading.
  const char* keep(std::string_view text);

 private:
  std::forward_list<std::string> texts_;
};

// Reads a lesson file's text. Any text at all gives a reading, with its faults.
std::unique_ptr<lesson_file> read_lesson_file(std::string_view text);

// The text of the file at `path`; false with `why` set (what is wrong, after the file's name)
// when it cannot be read or is larger than the limit. With `files_only`, anything but a file
// (after links), such as a pipe that would wait for a writer, is not read.
bool read_lesson_text(const std::string& path, std::string& text, std::string& why,
                      bool files_only = false);

// Reads the file at `path`; a file that cannot be read, or that is larger than the limit,
// gives a reading with that one fault.
std::unique_ptr<lesson_file> load_lesson_file(const std::string& path);

// "FILE:LINE:COLUMN: message".
std::string fault_line(std::string_view file, const lesson_fault& fault);

// The file of a lesson: read back, it gives an equal lesson.
std::string lesson_file_text(const lesson_description& lesson);

// The word list of a lesson of these words, as the built-in lessons write it: " FLAT,DROP".
std::string word_list_text(const std::vector<std::string>& words);

// The legend of a lesson of these words, as the built-in lessons lay it out: "N=WORD" entries
// joined by ":", as many as fit the 40 columns of a row, on rows 1, 3, 5 ..., each line in
// the middle of its row.
struct legend_text {
  int row, column;
  std::string text;
};
std::vector<legend_text> legend_of_words(const std::vector<std::string>& words);

// A step as a lesson file writes it: 'draw "C0M150,140X" HAND_A', 'pause 2'.
std::string lesson_step_text(const step& s);

// Whether two lessons hold the same texts, numbers and steps.
bool same_lesson(const lesson_description& a, const lesson_description& b);

// A lesson built into the program from its file. Its faults are the build's: they end the
// program with the file's name, line and column.
std::unique_ptr<lesson_file> read_built_in_lesson(std::string_view text, std::string_view file);

}  // namespace kolvari
