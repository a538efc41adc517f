#include "export/recorder.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "programs/run.h"
#include "runtime/key_script.h"
#include "runtime/services.h"

namespace kolvari {

void export_frontend::present(const screen& s) {
  // Only the graphics screen is exported; a text screen in between is nobody's sign.
  last_recorded_ = s.mode() == screen_mode::graphics;
  if (!last_recorded_) return;
  recorded_frame f;
  f.image = screen_image(s);
  f.at = now_;
  if (trace_) {
    std::fflush(trace_);
    const long at = std::ftell(trace_);
    f.trace_offset = at > 0 ? static_cast<std::uint64_t>(at) : 0;
  }
  frames_.push_back(std::move(f));
}

std::optional<run_end> export_frontend::wait_until(double deadline, key_buffer&, bool) {
  // A sign lasts seconds; a run that goes on this long is waiting for something that never comes.
  if (deadline > time_limit) {
    now_ = time_limit;
    return run_end{"time-limit", 3};
  }
  if (deadline > now_) now_ = deadline;
  return std::nullopt;
}

void export_frontend::mark_hold() {
  if (last_recorded_ && !frames_.empty()) frames_.back().held = true;
}

namespace {

struct trace_event {
  std::uint64_t end;  // offset just after the line
  double t;
  std::string event;
};

std::vector<trace_event> parse_events(std::string_view text) {
  std::vector<trace_event> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string line(text.substr(pos, eol - pos));
    pos = eol + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::size_t next = line.find(' ', space + 1);
    out.push_back({pos, std::strtod(line.c_str(), nullptr),
                   line.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1)});
  }
  return out;
}

struct memory_trace {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  ~memory_trace() {
    if (file) std::fclose(file);
    std::free(data);
  }
  std::string_view finish() {
    if (file) std::fclose(file);
    file = nullptr;
    return data ? std::string_view(data, size) : std::string_view();
  }
};

bool same_picture(const indexed_image& a, const indexed_image& b) {
  if (a.index != b.index || a.palette.size() != b.palette.size()) return false;
  for (std::size_t i = 0; i < a.palette.size(); ++i)
    if (a.palette[i].r != b.palette[i].r || a.palette[i].g != b.palette[i].g ||
        a.palette[i].b != b.palette[i].b)
      return false;
  return true;
}

// A figure drawn piece by piece in no time was never seen in pieces; a loop that began with
// them would flicker. They stood no time, so the sign lasts as long.
void drop_unseen_beginning(recording& r) {
  std::size_t first = 0;
  while (first + 1 < r.frames.size() && !r.frames[first].held && r.frames[first].seconds <= 1e-9) ++first;
  r.frames.erase(r.frames.begin(), r.frames.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

std::optional<recording> record_sign(const sign_request& request) {
  memory_trace trace;
  if (!trace.file) return std::nullopt;
  export_frontend front;
  front.set_trace_file(trace.file);
  run_request run;
  run.program = request.program;
  run.mode = request.mode;
  run.lessons = request.lessons;
  run.keys = parse_key_script(request.keys);
  run.asked.left_handed = request.left_handed;
  run.trace_stream = trace.file;
  run.on_start = [&request](services& rt, const std::function<void(const comforts&)>&) {
    rt.set_graphics_text(request.screen_text);
  };
  run.on_hold = [&front](services& rt) {
    // The picture a hold shows is the one its wait presents first; present it here to know it.
    rt.present();
    front.mark_hold();
  };
  // A run that ends before the sign is over is cut where it ended.
  run_programs(front, std::move(run));
  const double run_end_time = front.now();
  front.set_trace_file(nullptr);
  const std::vector<trace_event> events = parse_events(trace.finish());

  std::size_t selecting = events.size();
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].event == "key" || events[i].event == "input") selecting = i;
  if (selecting == events.size()) return std::nullopt;
  std::size_t last_draw = selecting;
  for (std::size_t i = selecting + 1; i < events.size(); ++i)
    if (events[i].event == "draw") last_draw = i;
  std::uint64_t cut = UINT64_MAX;
  recording r;
  r.word = request.word;
  r.spelled = request.spelled;
  r.start = events[selecting].t;
  r.end = run_end_time;
  for (std::size_t i = last_draw + 1; i < events.size(); ++i)
    if (events[i].event == "clear_screen" || events[i].event == "screen_mode") {
      cut = events[i].end;
      r.end = events[i].t;
      break;
    }

  std::size_t next_event = selecting + 1;
  int clears = 0;
  for (recorded_frame& f : front.frames()) {
    for (; next_event < events.size() && events[next_event].end <= f.trace_offset; ++next_event)
      clears += events[next_event].event == "clear_screen";
    f.part = clears;
    // What was shown before the selecting key is nobody's sign.
    if (f.trace_offset < events[selecting].end) continue;
    if (f.trace_offset >= cut) break;
    if (!r.frames.empty() && r.frames.back().part == f.part && same_picture(r.frames.back().image, f.image)) {
      r.frames.back().held = r.frames.back().held || f.held;
      continue;
    }
    r.frames.push_back(std::move(f));
  }
  if (r.frames.empty()) return std::nullopt;
  for (std::size_t i = 0; i < r.frames.size(); ++i)
    r.frames[i].seconds = (i + 1 < r.frames.size() ? r.frames[i + 1].at : r.end) - r.frames[i].at;
  drop_unseen_beginning(r);
  return r;
}

}  // namespace kolvari
