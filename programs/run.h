#pragma once
// The one way into a run, for every front end: the registry's programs on a front end, with
// the kept settings merged with the comforts asked for, the trace, the shots and the hooks.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/settings.h"
#include "programs/teacher_lessons.h"
#include "progress/day.h"
#include "progress/store.h"
#include "runtime/comforts.h"
#include "runtime/frontend.h"
#include "runtime/key_script.h"
#include "runtime/pixels.h"
#include "runtime/screen.h"
#include "runtime/services.h"

namespace kolvari {

// Exit statuses besides the run's own (0, 3, 128 + signal).
inline constexpr int usage_status = 64;
inline constexpr int output_status = output_failed_status;

// True when the registry has a program of that name, case ignored.
bool known_program(std::string_view name);
// "" when the registry has the program, else the line that says it has not.
std::string program_name_problem(std::string_view name);
// "" with `mode` set when `text` is a MODE (a plain decimal that a float holds), else what
// it needs; the command line and the page's URL read it alike.
std::string read_mode(std::string_view text, float& mode);

// Where a run's settings are kept between runs: a file, the page's storage.
class settings_store {
 public:
  virtual ~settings_store() = default;
  // The defaults when nothing is kept; `notice` set to one line when what is kept is unreadable.
  virtual settings load(std::string& notice) = 0;
  // Keeps what `now` changed from `before` (what was loaded or last saved), over what is kept
  // by then; false with `notice` set to one line when it cannot.
  virtual bool save(const settings& before, const settings& now, std::string& notice) = 0;
};

class settings_file : public settings_store {
 public:
  explicit settings_file(std::string path) : path_(std::move(path)) {}
  settings load(std::string& notice) override { return load_settings(path_, notice); }
  bool save(const settings& before, const settings& now, std::string& notice) override {
    return save_settings(path_, before, now, notice);
  }

 private:
  std::string path_;
};

// Writes a picture whole or not at all; false with `why` set when it cannot.
using picture_writer = bool (*)(const indexed_image& image, const std::string& path, std::string* why);

struct run_request {
  std::string program = "FOYER";
  float mode = 0;
  std::vector<scripted_key> keys;
  comforts asked;  // for this run only, unless the learner changes them

  // "" for no trace, "-" for the standard output; or a stream already open.
  std::string trace_path;
  std::FILE* trace_stream = nullptr;
  std::string shots_dir;    // a picture at the start of every pause and hold
  std::string screen_path;  // a picture when the run ends
  picture_writer write_picture = nullptr;

  // Teachers' lessons besides the built-in ones; `program` may name one of them.
  std::vector<lesson_source> lessons;

  settings_store* store = nullptr;  // none: nothing is read or kept
  // Where every answer is kept; "" keeps none. The day answers are kept under: none for today.
  std::string progress_path;
  progress::store* answers = nullptr;  // a store the caller holds, instead of progress_path
  std::optional<progress::day> date;
  bool keep_at_every_hold = false;  // for a front end whose runs rarely reach their end

  // The front end's own work at every hold, after the shot.
  std::function<void(services&)> on_hold;
  // The front end's own work once the comforts are set, before the first program; `keep`
  // keeps at once the comforts a learner toggled between holds, as they are about to be.
  std::function<void(services&, const std::function<void(const comforts&)>& keep)> on_start;
  // Reports a notice (one line) besides the result's list.
  std::function<void(const std::string&)> notify;
  // A notice that arose beside the run (the class's sender), asked at every hold and at the end.
  std::function<std::optional<std::string>()> more_notices;
};

struct run_result {
  int status = 0;
  std::string reason;  // as on the trace's end line
  float mode = 0;
  double seconds = 0;  // on the front end's clock when the run ended
  screen final_screen;
  // The first output that could not be written: "FILE: reason"; the status is then 73.
  std::string output_failure;
  std::vector<std::string> notices;  // one line each
};

// Runs the registry's programs from `request.program` until the suite ends. An output that
// cannot be opened ends the run before any program starts.
run_result run_programs(frontend& front, run_request&& request);

}  // namespace kolvari
