#pragma once
// Teachers' lessons: lesson files a run is handed besides the built-in lessons, each as the
// name of where it came from (a file's path, a name on the page) and its text. They are
// listed under "Your lessons" in ANNEX and return there.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson_file.h"
#include "menu/annex.h"

namespace kolvari {

struct lesson_source {
  std::string name;  // what a notice calls it
  std::string text;
  std::string refusal = {};      // why its file could not be read, when it could not
  std::size_t unread_after = 0;  // lesson files of its folder after it that were not read
};

// The program that lists them, and where a teacher's lesson returns.
inline constexpr const char* your_lessons_program = "YOUR-LESSONS";
// As many as "Your lessons" has rows for, the refused ones' included: as many files as are
// read from a folder.
inline constexpr std::size_t most_teacher_lessons = 15;

// Why a lesson cannot have this name, a program's of the suite; "" when it can.
std::string name_refusal(std::string_view name);

// What keeps a lesson out of a run, one line each: every fault of its file, or a name the
// suite has; none when it can run.
std::vector<std::string> teacher_lesson_problems(std::string_view source,
                                                 const lesson_file& reading);

class teacher_lessons {
 public:
  teacher_lessons() = default;
  // Reads every source. One with faults, with a name the suite has (a built-in lesson's) or
  // with the name of one read before it is left out with a notice.
  explicit teacher_lessons(const std::vector<lesson_source>& sources);
  teacher_lessons(const teacher_lessons&) = delete;
  teacher_lessons& operator=(const teacher_lessons&) = delete;

  // Sorted by name.
  const std::vector<const lesson_description*>& lessons() const { return lessons_; }
  const lesson_description* find(std::string_view name) const;
  // One line each, in the order of the sources.
  const std::vector<std::string>& notices() const { return notices_; }
  // What kept source `i` out, one line each: every fault of its file, a name the suite or
  // an earlier source has, why it could not be read; none when it is listed or was not read.
  const std::vector<std::string>& problems(std::size_t i) const;
  // The reading of source `i`, its faults' places too; null when it was not read.
  const lesson_file* reading(std::size_t i) const {
    return i < readings_.size() ? readings_[i].get() : nullptr;
  }
  // The lesson of source `i`; null when it was kept out.
  const lesson_description* of_source(std::size_t i) const {
    return i < by_source_.size() ? by_source_[i] : nullptr;
  }
  // "Your lessons"'s rows: one for each lesson, then one for each source refused.
  const std::vector<annex_choice>& choices() const { return choices_; }
  // The sources left unread, theirs and their folders' files; and the line that says so.
  std::size_t unread() const { return unread_; }
  std::string unread_line() const;

 private:
  std::vector<std::unique_ptr<lesson_file>> readings_;  // by source
  std::vector<const lesson_description*> lessons_;
  std::vector<std::string> notices_;
  std::vector<std::vector<std::string>> problems_;  // by source
  std::vector<const lesson_description*> by_source_;
  std::deque<std::string> lines_;  // what the rows say after the dash
  std::vector<annex_choice> choices_;
  std::size_t unread_ = 0;
};

// Every lesson a run offers, each file read and checked once: the built-in ones, then a
// teacher's. Each main builds one and hands it to the runs it starts.
class lesson_library {
 public:
  explicit lesson_library(const std::vector<lesson_source>& teachers = {});
  lesson_library(const lesson_library&) = delete;
  lesson_library& operator=(const lesson_library&) = delete;

  const teacher_lessons& teachers() const { return teachers_; }
  // The built-in ones in the registry's order, then the teacher's by name; the built-in
  // ones are read at the first call, since a run that shows only a menu needs none.
  const std::vector<const lesson_description*>& all() const;

 private:
  teacher_lessons teachers_;
  mutable std::once_flag all_made_;
  mutable std::vector<const lesson_description*> all_;
};

// `$XDG_DATA_HOME/kolvari/lessons`, else `~/.local/share/kolvari/lessons`; "" when neither
// can be told.
std::string default_lessons_folder();

// The first 15 `.toml` files of the folder by file name, each read; the last says how many
// more there are. A folder that does not exist gives nothing, and a notice unless
// `missing_is_empty`; a file that cannot be read comes with its refusal.
std::vector<lesson_source> lesson_folder_sources(const std::string& folder, bool missing_is_empty,
                                                 std::vector<std::string>& notices);

}  // namespace kolvari
