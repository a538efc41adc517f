#include "programs/run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <tuple>
#include <stdio_ext.h>

#include "lesson/engine.h"
#include "programs/registry.h"
#include "progress/session.h"
#include "runtime/signals.h"
#include "runtime/suite.h"
#include "runtime/trace.h"

namespace kolvari {

std::string program_name_problem(std::string_view name) {
  if (suite_has(name)) return {};
  std::string names;
  for (const program_entry& e : registry()) names += (names.empty() ? "" : " ") + std::string(e.name);
  return "no program " + excerpt(name) + "; the programs are " + names;
}

std::string read_mode(std::string_view text, float& mode) {
  double v = 0;
  if (!read_decimal(text, v) || std::fabs(v) > std::numeric_limits<float>::max())
    return "needs a finite number that a single-precision float holds, not " + excerpt(text);
  mode = static_cast<float>(v) + 0.0f;  // -0 reads as 0, so that it shows as 0
  return {};
}

namespace {

// The run's output files. The first one that cannot be written ends the run: what follows
// would be lost as well, and a partial record must not pass for a whole one.
class outputs {
 public:
  explicit outputs(const run_request& r) : r_(r) {}

  // Opens the trace and makes the shots folder; false when either cannot be.
  bool open() {
    if (r_.trace_stream) {
      trace_out_ = r_.trace_stream;
      owned_ = false;
      sink_.emplace(trace_out_);
    } else if (!r_.trace_path.empty()) {
      if (r_.trace_path == "-") {
        trace_out_ = stdout;
        owned_ = false;
      } else {
        trace_out_ = std::fopen(r_.trace_path.c_str(), "w");
        if (!trace_out_) return fail(r_.trace_path, errno);
      }
      sink_.emplace(trace_out_);
    }
    if ((!r_.shots_dir.empty() || !r_.screen_path.empty()) && !r_.write_picture)
      return fail(r_.shots_dir.empty() ? r_.screen_path : r_.shots_dir, "pictures are not written here");
    if (!r_.shots_dir.empty()) {
      std::error_code e;
      std::filesystem::create_directories(r_.shots_dir, e);
      if (e) return fail(r_.shots_dir, e.value());
      if (!std::filesystem::is_directory(r_.shots_dir, e)) return fail(r_.shots_dir, ENOTDIR);
    }
    return true;
  }

  trace_sink* sink() { return sink_ ? &*sink_ : nullptr; }

  void shot(const screen& s) {
    if (r_.shots_dir.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", ++shots_);
    const std::string path = r_.shots_dir + name;
    std::string why;
    if (!r_.write_picture(screen_image(s), path, &why)) {
      fail(path, why);
      throw run_ended{"output-failed", output_status};
    }
  }

  // The end line, the trace closed and the screen written, whatever ended the run.
  void finish(double t, std::string_view reason, const screen& final_screen) {
    if (sink_) {
      sink_->event(t, "end", reason);
      sink_->flush();
      const int flushed = sink_->failed() ? sink_->error() : 0;
      // What a failed trace still holds would be written at the close or the exit, and a
      // pipe nobody reads would hold the process there.
      if (flushed) __fpurge(trace_out_);
      const bool closed = !owned_ || std::fclose(trace_out_) == 0;
      const int close_error = closed ? 0 : errno;
      trace_out_ = nullptr;
      if (flushed || close_error)
        fail(r_.trace_path == "-" ? "the standard output" : r_.trace_path, flushed ? flushed : close_error);
    }
    if (!r_.screen_path.empty()) {
      std::string why;
      if (!r_.write_picture(screen_image(final_screen), r_.screen_path, &why)) fail(r_.screen_path, why);
    }
  }

  ~outputs() {
    if (trace_out_ && owned_) std::fclose(trace_out_);
  }
  outputs(const outputs&) = delete;
  outputs& operator=(const outputs&) = delete;

  const std::string& failure() const { return failure_; }
  // The first failure was a call that a signal broke off.
  bool interrupted() const { return interrupted_; }

 private:
  bool fail(const std::string& file, int error_number) {
    if (failure_.empty()) interrupted_ = error_number == EINTR;
    return fail(file, std::strerror(error_number));
  }
  bool fail(const std::string& file, const std::string& why) {
    if (failure_.empty()) failure_ = "cannot write " + file + ": " + why;
    return false;
  }

  const run_request& r_;
  std::FILE* trace_out_ = nullptr;
  bool owned_ = true;
  std::optional<trace_sink> sink_;
  int shots_ = 0;
  std::string failure_;
  bool interrupted_ = false;
};

// A comfort the learner changed during the run is kept; one asked for alone lasts the run.
// What F1's help says a program does: its registry line, or a teacher's lesson's words, in
// rows that fit the help's screen.
std::vector<std::string> what_it_does(std::string_view name, const teacher_lessons& extra) {
  std::string text;
  for (const program_entry& e : registry())
    if (name == e.name) text = std::string(e.lesson ? "the signs of " : "") + e.teaches;
  if (text.empty())
    if (const lesson_description* l = extra.find(name))
      text = std::string("the signs of your own lesson: ") + (l->teaches ? l->teaches : "");
  std::vector<std::string> rows;
  constexpr std::size_t width = 70;
  while (text.size() > width) {
    std::size_t cut = text.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    rows.push_back(text.substr(0, cut));
    text.erase(0, cut + (cut < text.size() && text[cut] == ' ' ? 1 : 0));
  }
  rows.push_back(text);
  return rows;
}

settings to_keep(const settings& stored, const comforts& asked, const comforts& ended,
                 const services& rt, const frontend& front) {
  settings now = stored;
  now.kept = rt.kept;
  if (const auto size = front.size_given()) std::tie(now.window_width, now.window_height) = *size;
  for (const comfort_field& f : comfort_fields)
    if (ended.*f.on != asked.*f.on) now.comfort.*f.on = ended.*f.on;
  return now;
}

}  // namespace

run_result run_programs(frontend& front, run_request&& request) {
  run_result result;
  static const lesson_library built_in_only;
  const lesson_library& library = request.lessons ? *request.lessons : built_in_only;
  const teacher_lessons& extra = library.teachers();
  for (const std::string& n : extra.notices()) {
    if (request.notify) request.notify(n);
    result.notices.push_back(n);
  }
  const std::string problem =
      suite_has(request.program, &library) ? "" : program_name_problem(request.program);
  if (!problem.empty()) {
    result.status = usage_status;
    result.reason = "no-program";
    result.notices.push_back(problem);
    return result;
  }
  outputs out(request);
  if (!out.open()) {
    // An open that a stop signal broke off (a FIFO nobody reads) ends as the signal does.
    if (auto stop = stop_signal_end()) {
      result.status = stop->status;
      result.reason = stop->reason;
      return result;
    }
    result.status = output_status;
    result.reason = "output-failed";
    result.output_failure = out.failure();
    return result;
  }
  services rt(front, out.sink(), key_source(std::move(request.keys)));
  rt.mode = request.mode;
  auto notify = [&](const std::string& notice) {
    if (request.notify) request.notify(notice);
    result.notices.push_back(notice);
  };
  std::string notice;
  settings stored = request.store ? request.store->load(notice) : settings{};
  if (!notice.empty()) notify(notice);
  comforts asked = stored.comfort;
  for (const comfort_field& f : comfort_fields) asked.*f.on |= request.asked.*f.on;
  rt.kept = stored.kept;
  progress::store opened = request.answers || request.progress_path.empty()
                               ? progress::store()
                               : progress::store::open(request.progress_path);
  progress::store& answers = request.answers ? *request.answers : opened;
  if (auto why = answers.take_notice()) notify(*why);
  progress::session learner{answers, request.date ? *request.date : progress::today()};
  // `ended`: the comforts in effect, or about to be when a front end reports a toggle.
  auto keep = [&](const comforts& ended) {
    if (!request.store) return;
    const settings now = to_keep(stored, asked, ended, rt, front);
    if (now == stored) return;
    notice.clear();
    if (request.store->save(stored, now, notice)) {
      // What is kept now is what a later change is measured from.
      stored = now;
      asked = ended;
    } else {
      notify(notice);
    }
  };
  rt.on_hold = [&](const screen& s) {
    out.shot(s);
    // A store that fails at an answer (locked, a full disk) says so once, at the next hold.
    if (auto why = answers.take_notice()) notify(*why);
    if (request.more_notices)
      if (auto line = request.more_notices()) notify(*line);
    if (request.on_hold) request.on_hold(rt);
    if (request.keep_at_every_hold) keep(rt.comforts_in_effect());
  };
  const std::function<void(const comforts&)> keep_now = keep;
  rt.describe = [&extra](std::string_view name) { return what_it_does(name, extra); };
  suite programs(rt);
  add_programs(programs, learner, &library);
  result.reason = "program-ended";
  try {
    rt.set_comforts(asked);  // traced: a trace that cannot be written ends the run here
    if (request.on_start) request.on_start(rt, keep_now);
    programs.run(request.program);
  } catch (const run_ended& e) {
    result.reason = e.reason;
    result.status = e.status;
  }
  if (auto why = answers.take_notice()) notify(*why);
  if (request.more_notices)
    if (auto line = request.more_notices()) notify(*line);
  result.mode = rt.mode;
  result.seconds = front.now();
  result.final_screen = rt.current_screen();
  keep(rt.comforts_in_effect());
  out.finish(result.seconds, result.reason, rt.current_screen());
  if (!out.failure().empty()) {
    result.output_failure = out.failure();
    // Output cut short by a stop signal: the signal is why, and its status stands.
    if (!out.interrupted() || !stop_signal_end()) result.status = output_status;
  }
  return result;
}

}  // namespace kolvari
