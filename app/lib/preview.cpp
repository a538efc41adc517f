/*
 * Shows one lesson file's sign in a window and plays it again after each save. run_preview takes a
 * stamp of the file, reads it and either lays the first fault over the last picture or runs the
 * lesson. During a run the front end is wrapped in watching_frontend, which compares the file's
 * stamp with the one taken before the reading and ends the run when they differ. That ending sends
 * run_preview round its loop again; another ending leaves it with the run's status.
 */
#include "app/lib/preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/lib/window_module.h"
#include "runtime/key_script.h"
#include "runtime/keyboard.h"
#include "runtime/services.h"
#include "runtime/suite.h"
#include "frontends/window/window.h"

namespace kolvari {

namespace {

// What tells a saved file from the one read: editors that write a new file change the inode.
struct file_stamp {
  // A size of -1 belongs to no real file, so the stamp of a file that cannot be looked at differs
  // from that of one that can: deleting it and putting it back both count as changes.
  long long seconds = 0, nanoseconds = 0, size = -1, inode = 0;
  bool operator==(const file_stamp&) const = default;
};

// Two failed looks give equal stamps, so a missing file is reported once and then waited for, not
// read again at each look.
file_stamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
          static_cast<long long>(st.st_size), static_cast<long long>(st.st_ino)};
}

// Looks at the file between slices of every wait and ends the run when it changed, so that
// no program has to know it is watched.
class watching_frontend : public frontend {
 public:
  watching_frontend(frontend& inner, std::string path, file_stamp read)
      : inner_(inner), path_(std::move(path)), read_(read) {}
  double now() override { return inner_.now(); }
  double start_clock() const override { return inner_.start_clock(); }
  double frame_period() const override { return inner_.frame_period(); }
  void present(const screen& s) override { inner_.present(s); }
  // A long wait is cut into slices: with a deadline 1 s away the file is looked at about four
  // times. The look comes before the wait, so even a deadline already past gets one.
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    for (;;) {
      if (!(stamp_of(path_) == read_)) return run_end{"lesson-changed", 0};
      const double slice = std::min(deadline, inner_.now() + look_every);
      if (auto end = inner_.wait_until(slice, keys, wake_on_key)) return end;
      // The inner wait returns nothing both at the end of a slice and on a key. Without the test
      // of `keys`, a key would be swallowed by the next slice instead of waking the program.
      if (slice >= deadline || (wake_on_key && !keys.empty())) return std::nullopt;
    }
  }
  void sound(std::span<const note> notes) override { inner_.sound(notes); }
  bool live_keyboard() const override { return inner_.live_keyboard(); }
  void set_title(std::string_view title) override { inner_.set_title(title); }
  comforts comforts_wanted(comforts in_effect) override { return inner_.comforts_wanted(in_effect); }
  void keys_read(std::string_view keys, key_reading how) override { inner_.keys_read(keys, how); }

 private:
  static constexpr double look_every = 0.25;
  frontend& inner_;
  std::string path_;
  file_stamp read_;
};

// The fault over the picture: its place on row 24, what is wrong from row 25 on.
screen with_fault(screen s, const std::string& place, const std::string& message) {
  // `s` is a copy, so the last good picture stays unmarked for the next fault.
  const int width = s.columns();
  s.locate(24, 1);
  s.clear_to_end_of_row();
  s.put_text(place.substr(0, static_cast<std::size_t>(width)));
  s.locate(25, 1);
  s.clear_to_end_of_row();
  s.put_text(message.substr(0, static_cast<std::size_t>(width - 1)));
  return s;
}

}  // namespace

int run_preview(frontend& front, const std::string& path, const std::string& word, std::ostream& err,
                const std::function<void(run_request&)>& adjust) {
  screen last_picture;
  for (;;) {
    // The stamp must be taken before the reading. A save that falls between the two then differs
    // from it at the next look and is read again; the other way round it would go unnoticed.
    const file_stamp read = stamp_of(path);
    lesson_source source{path, {}};
    std::string why;
    // The run is handed this reading: the file is read and checked once a save.
    std::shared_ptr<const lesson_library> library;
    std::optional<lesson_fault> fault;
    if (!read_lesson_text(path, source.text, why, true)) {
      fault = lesson_fault{1, 1, why};
    } else {
      library = std::make_shared<const lesson_library>(std::vector<lesson_source>{source});
      const lesson_file& read_now = *library->teachers().reading(0);
      if (!read_now.faults.empty())
        fault = read_now.faults.front();
      else if (!library->teachers().of_source(0))
        // A name the suite has would start its program, not this file's lesson.
        fault = lesson_fault{read_now.name_line, read_now.name_column,
                             name_refusal(read_now.lesson.name)};
    }
    if (fault) {
      const lesson_fault& f = *fault;
      err << fault_line(path, f) << '\n';
      const std::string place = path.substr(path.rfind('/') + 1) + ":" + std::to_string(f.line) + ":" +
                                std::to_string(f.column);
      const screen shown = with_fault(last_picture, place, f.message);
      key_buffer keys;
      for (;;) {
        front.present(shown);
        if (auto end = front.wait_until(front.now() + 0.25, keys, false)) return end->status;
        if (!(stamp_of(path) == read)) break;
      }
      continue;
    }
    const lesson_description& lesson = *library->teachers().of_source(0);
    run_request r;
    r.program = lesson.name;
    r.lessons = library;
    r.mode = 3;
    if (!word.empty()) {
      // Signs count from 1, so 0 stands for not found. The items are read in order whether they
      // match or not, since read_data_item moves on by one each time.
      int number = 0;
      data_list items(lesson.words ? lesson.words : "");
      for (int k = 1; k <= lesson.word_count; ++k)
        if (upper_case(items.read_data_item()) == upper_case(word)) number = k;
      if (number == 0) {
        err << "kolvari: " << file_name_text(path) << " has no sign " << unquoted_excerpt(word)
            << '\n';
        return usage_status;
      }
      r.keys = parse_key_script(std::to_string(number));
    }
    // Called last and for each run, so that what it sets is not overwritten by the request built
    // above.
    if (adjust) adjust(r);
    watching_frontend watched(front, path, read);
    const run_result result = run_programs(watched, std::move(r));
    for (const std::string& n : result.notices) err << "kolvari: " << n << '\n';
    last_picture = result.final_screen;
    // The reason has to match the text watching_frontend ends a run with; a different spelling in
    // one place would close the preview at the first save.
    if (result.reason != "lesson-changed") return result.status;
  }
}

int preview_command(const std::vector<std::string>& args, std::ostream& err) {
  if (args.empty() || args.size() > 2) {
    err << "kolvari: lesson preview FILE [WORD]\n";
    return usage_status;
  }
  window_options w;
  std::string error;
  auto front = load_window(w, error);
  if (!front) {
    err << "kolvari: " << error << '\n';
    return 2;
  }
  return run_preview(*front, args[0], args.size() > 1 ? args[1] : "", err);
}

}  // namespace kolvari
