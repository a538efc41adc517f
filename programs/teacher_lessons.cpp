/*
 * Turns lesson files into the rows of the Your lessons list and the lessons behind them.
 * lesson_folder_sources reads a folder's files into lesson_source records; the teacher_lessons
 * constructor parses them in order, keeps those that pass and turns the others into refused rows
 * and notices; lesson_library joins the kept lessons to the built-in ones. The lists hold bare
 * pointers: lessons_ and by_source_ point into readings_, and choices_ into those lessons and
 * lines_, so none may outlast what it points into.
 */
#include "programs/teacher_lessons.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

#include "programs/registry.h"
#include "runtime/key_script.h"
#include "runtime/services.h"
#include "runtime/suite.h"

namespace kolvari {

namespace {

// A file's own name as a row can show it: its characters that are not plain text as "?",
// cut to fit the title's place.
std::string screen_file_name(std::string_view source) {
  constexpr std::size_t room = 16;
  std::string out = std::filesystem::path(source).filename().string();
  // Each byte is judged alone, so a two-byte UTF-8 letter becomes two question marks.
  for (char& c : out)
    if (c < 32 || c > 126) c = '?';
  if (out.size() > room) out = out.substr(0, room - 3) + "...";
  return out;
}

// "-refused: why", cut so that the row stays on its line after the file's name.
std::string refused_line(const std::string& file, const std::string& why) {
  constexpr std::size_t row_room = 73;
  // The subtraction cannot wrap, since screen_file_name gives at most 16 characters: a name of 16
  // leaves 73 - 17 - 5 = 51, and one of 9 or fewer leaves 73 - 10 - 5 = 58. The "-refused: "
  // itself counts against that room.
  const std::size_t room = row_room - std::max<std::size_t>(10, file.size() + 1) - 5;
  std::string out = "-refused: " + why;
  for (char& c : out)
    if (c < 32 || c > 126) c = '?';
  if (out.size() > room) out = out.substr(0, room - 3) + "...";
  return out;
}

}  // namespace

std::string name_refusal(std::string_view name) {
  if (!suite_has(name)) return {};
  return "the suite has a program named " + std::string(name) +
         ", which a lesson of your own cannot replace; give it a name of its own";
}

std::vector<std::string> teacher_lesson_problems(std::string_view source,
                                                 const lesson_file& reading) {
  std::vector<std::string> out;
  for (const lesson_fault& f : reading.faults) out.push_back(fault_line(source, f));
  // The name is checked only in a reading without faults, so a clash with the suite is a file's
  // sole problem; the constructor relies on this to tell the two cases apart.
  if (out.empty() && reading.lesson.name)
    if (const std::string refusal = name_refusal(reading.lesson.name); !refusal.empty())
      out.push_back(file_name_text(source) + ": " + refusal);
  return out;
}

teacher_lessons::teacher_lessons(const std::vector<lesson_source>& sources) {
  struct refused_row {
    std::string file, why;
  };
  std::vector<refused_row> refused;
  std::size_t rows = 0;
  // Sized once, before the loop: problems_of refers into problems_, and a source that is left out
  // keeps its empty list and null lesson at its own index.
  problems_.resize(sources.size());
  by_source_.resize(sources.size());
  readings_.resize(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const lesson_source& source = sources[i];
    std::vector<std::string>& problems_of = problems_[i];
    // Past the rows the screen has, a file is not even parsed: it could only vanish there.
    if (rows == most_teacher_lessons) {
      // The file itself and those its folder had already passed over: with unread_after at 7 this
      // adds 8.
      unread_ += 1 + source.unread_after;
      continue;
    }
    unread_ += source.unread_after;
    // Refused files take a row too, so they count against the limit as the good ones do.
    ++rows;
    const std::string name = file_name_text(source.name);
    const std::string file = screen_file_name(source.name);
    if (!source.refusal.empty()) {
      notices_.push_back(name + ": " + source.refusal + "; left out of Your lessons");
      problems_of.push_back(name + ": " + source.refusal);
      refused.push_back({file, source.refusal});
      continue;
    }
    readings_[i] = read_lesson_file(source.text);
    lesson_file* reading = readings_[i].get();
    const std::vector<std::string> problems = teacher_lesson_problems(source.name, *reading);
    problems_of = problems;
    // The notice quotes only the first fault and counts the others, 3 faults giving "(and 2 faults
    // more)"; problems_ keeps them all.
    if (!reading->faults.empty()) {
      std::string line = problems.front();
      if (problems.size() > 1)
        line += " (and " + std::to_string(problems.size() - 1) + " faults more)";
      notices_.push_back(line + "; left out of Your lessons");
      const std::size_t n = reading->faults.size();
      refused.push_back({file, std::to_string(n) + (n == 1 ? " fault" : " faults") + ", line " +
                                   std::to_string(reading->faults.front().line) +
                                   ": kolvari lesson check " + file});
      continue;
    }
    lesson_description& lesson = reading->lesson;
    // With no faults, what is left can only be the clash of names from name_refusal.
    if (!problems.empty()) {
      notices_.push_back(problems.front());
      refused.push_back({file, "the suite has a program named " + std::string(lesson.name)});
      continue;
    }
    // The first source to use a name keeps it, so the order of the sources decides. lessons_ is
    // still unsorted here, which find's plain walk allows.
    if (find(lesson.name)) {
      notices_.push_back(name + ": a lesson named " + lesson.name +
                         " is already listed; left out of Your lessons");
      problems_of.push_back(name + ": a lesson named " + lesson.name + " is already listed");
      refused.push_back(
          {file, "a lesson named " + std::string(lesson.name) + " is listed already"});
      continue;
    }
    // Back to the list it was chosen from; a return the suite has not would be a dead end.
    if (std::string_view(lesson.return_program) == "ANNEX" || !suite_has(lesson.return_program))
      lesson.return_program = your_lessons_program;
    // The lesson stays inside its reading in readings_; only its address is kept, so the return
    // program set above shows in both lists.
    lessons_.push_back(&lesson);
    by_source_[i] = &lesson;
  }
  if (unread_ > 0) notices_.push_back(unread_line());
  // The names are C strings, so they are compared as text; comparing them bare would order them by
  // address.
  std::sort(lessons_.begin(), lessons_.end(),
            [](const lesson_description* a, const lesson_description* b) {
              return std::string_view(a->name) < std::string_view(b->name);
            });
  // As its file has its menu, or as made from its name and words.
  for (const lesson_description* l : lessons_)
    choices_.push_back({.title = l->title ? l->title : l->name,
                        .lines = l->menu_lines,
                        .program = l->name,
                        .practice_only = l->practice_only});
  // Refused rows follow all the good ones, in source order. Each choice points at the characters
  // of two strings in lines_, so lines_ must not move its strings as it grows: a short string's
  // characters would move with it.
  for (const refused_row& r : refused) {
    lines_.push_back(r.file);
    const char* title = lines_.back().c_str();
    lines_.push_back(refused_line(r.file, r.why));
    choices_.push_back({.title = title, .lines = {lines_.back().c_str()}, .refused = true});
  }
}

std::string teacher_lessons::unread_line() const {
  return std::to_string(unread_) +
         (unread_ == 1 ? " lesson file more was" : " lesson files more were") +
         " left unread: Your lessons lists " + std::to_string(most_teacher_lessons) + " at most";
}

const std::vector<std::string>& teacher_lessons::problems(std::size_t i) const {
  static const std::vector<std::string> none;
  // An index past the sources gets the shared empty list, static so that the reference outlives
  // the call.
  return i < problems_.size() ? problems_[i] : none;
}

lesson_library::lesson_library(const std::vector<lesson_source>& teachers)
    : teachers_(teachers) {}

const std::vector<const lesson_description*>& lesson_library::all() const {
  // The joined list is made at the first call, once even when threads ask together, with the
  // built-in lessons ahead of the teachers'.
  std::call_once(all_made_, [this] {
    all_ = built_in_lessons();
    all_.insert(all_.end(), teachers_.lessons().begin(), teachers_.lessons().end());
  });
  return all_;
}

const lesson_description* teacher_lessons::find(std::string_view name) const {
  // Only the name asked for is put in upper case; the lesson's own is compared as it stands.
  const std::string wanted = upper_case(name);
  for (const lesson_description* l : lessons_)
    if (wanted == l->name) return l;
  return nullptr;
}

std::string default_lessons_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over for HOME, and with neither the result is empty.
  if (data && *data == '/') return std::string(data) + "/kolvari/lessons";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/kolvari/lessons";
  return {};
}

std::vector<lesson_source> lesson_folder_sources(const std::string& folder, bool missing_is_empty,
                                                 std::vector<std::string>& notices) {
  namespace fs = std::filesystem;
  std::vector<lesson_source> out;
  std::error_code e;
  if (!fs::is_directory(folder, e)) {
    // A missing folder is silent only when the caller allows it. A path that exists but is no
    // folder leaves e clear, so its notice ends without a reason.
    if (!(missing_is_empty && !fs::exists(folder, e)))
      notices.push_back(file_name_text(folder) + ": cannot be read as a lessons folder" +
                        (e ? ": " + e.message() : std::string()));
    return out;
  }
  // The first files by name, whatever order the folder lists them in; a folder of a million
  // files is gone through, but no more of its names are kept, and those past them are
  // never opened.
  std::set<std::string> paths;
  std::vector<std::string> not_files;
  std::size_t more = 0;
  fs::directory_iterator it(folder, e), end;
  for (; !e && it != end; it.increment(e)) {
    const fs::path& p = it->path();
    // The extension must match in case as well, so "A.TOML" is passed over, and hidden files are
    // skipped.
    if (p.extension() != ".toml" || p.filename().string().front() == '.') continue;
    // Were the limit 3 and a, b, d held, e would be counted by its name alone, while c would go in
    // below and push d out; either way more grows by one.
    if (paths.size() == most_teacher_lessons && p.string() > *paths.rbegin()) {
      ++more;
      continue;
    }
    // A pipe would wait for a writer, a device never end: only files, after links.
    std::error_code ignored;
    // A separate error code, because e ends the walk: a broken link is listed among not_files and
    // the loop goes on.
    if (!fs::is_regular_file(p, ignored)) {
      not_files.push_back(p.filename().string());
      continue;
    }
    paths.insert(p.string());
    if (paths.size() > most_teacher_lessons) {
      paths.erase(std::prev(paths.end()));
      ++more;
    }
  }
  // The names gathered before the failure are still read and returned.
  if (e) notices.push_back(file_name_text(folder) + ": cannot be read: " + e.message());
  if (!not_files.empty()) {
    std::sort(not_files.begin(), not_files.end());
    constexpr std::size_t named = 5;
    std::string list;
    for (std::size_t i = 0; i < std::min(named, not_files.size()); ++i)
      list += (i ? ", " : "") + excerpt(not_files[i]);
    if (not_files.size() > named)
      list += " and " + std::to_string(not_files.size() - named) + " more";
    notices.push_back(file_name_text(folder) +
                      ": left out what is not a file (a pipe, a device, a folder): " + list);
  }
  for (const std::string& path : paths) {
    lesson_source s{path, {}};
    // The constructor tells an unread file by its refusal, so a failed read must carry one, or its
    // text would be parsed as a lesson.
    if (!read_lesson_text(path, s.text, s.refusal, true) && s.refusal.empty())
      s.refusal = "cannot be read";
    out.push_back(std::move(s));
  }
  // The count rides on the last source, where the constructor adds it up. It is above zero only
  // once paths has been full, so an empty result loses nothing.
  if (!out.empty()) out.back().unread_after = more;
  return out;
}

}  // namespace kolvari
