#pragma once
// Runs the suite in-process on the headless front end and gives back the trace and the
// final screen, for tests.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/app.h"
#include "programs/registry.h"
#include "frontends/headless/headless.h"

namespace kolvari::testing {

struct trace_line {
  double t;
  std::string event;
  std::string args;
};

struct headless_run {
  run_result result;
  std::vector<trace_line> trace;

  // The args of every line of `event`, in order.
  std::vector<std::string> args_of(std::string_view event) const {
    std::vector<std::string> out;
    for (const trace_line& l : trace)
      if (l.event == event) out.push_back(l.args);
    return out;
  }
  std::size_t count(std::string_view event) const { return args_of(event).size(); }
  const screen& final_screen() const { return result.final_screen; }
};

// The trace's lines, `<t> <event> <args>`.
inline std::vector<trace_line> parse_trace(std::istream& in) {
  std::vector<trace_line> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    trace_line l;
    s >> l.t >> l.event;
    std::getline(s, l.args);
    if (!l.args.empty() && l.args[0] == ' ') l.args.erase(0, 1);
    out.push_back(std::move(l));
  }
  return out;
}

// A row of the screen with the blanks at its right end dropped.
inline std::string trimmed_row(const screen& s, int row) {
  std::string text = s.row_text(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ANNEX's number for "Your lessons", after the registry's choices of ANNEX: the keys that
// reach it follow when a built-in lesson joins ANNEX.
inline std::string your_lessons_key() {
  int choices = 0;
  for (const program_entry& e : registry()) choices += e.in_annex ? 1 : 0;
  return std::to_string(choices + 1);
}

struct run_setup {
  float mode = 0;
  double clock = 0;
  double max_seconds = 3600;
  std::string shots_dir;
  bool left_handed = false, slow = false, show_again = false;
  bool high_contrast = false;
  bool show_sounds = false;
  std::string settings_path;
  std::vector<lesson_source> lessons;  // teachers' lessons
  std::string progress_path;
  std::optional<int> date;
};

// Written once here: the test files compile several to a batch, where two copies would clash.
inline run_setup with_mode(float mode) {
  run_setup s;
  s.mode = mode;
  return s;
}

inline headless_run run_headless(std::string program, std::string keys, run_setup setup = {}) {
  char path[] = "/tmp/kolvari-trace-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  run_options o;
  o.program = std::move(program);
  o.keys = std::move(keys);
  o.mode = setup.mode;
  o.clock = setup.clock;
  o.max_seconds = setup.max_seconds;
  o.shots_dir = setup.shots_dir;
  o.left_handed = setup.left_handed;
  o.slow = setup.slow;
  o.show_again = setup.show_again;
  o.high_contrast = setup.high_contrast;
  o.show_sounds = setup.show_sounds;
  o.settings_path = setup.settings_path;
  if (!setup.lessons.empty()) o.lessons = std::make_shared<const lesson_library>(setup.lessons);
  o.progress_path = setup.progress_path;
  o.date = setup.date;
  o.headless = true;
  o.trace_path = path;
  headless_frontend front(o.clock, o.max_seconds);
  headless_run run;
  run.result = run_suite(o, front);
  std::ifstream in(path);
  run.trace = parse_trace(in);
  std::remove(path);
  return run;
}

}  // namespace kolvari::testing
