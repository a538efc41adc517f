#pragma once
// Test helpers for lessons: services on the headless front end with a readable trace, a suite
// of chosen programs with FOYER and ANNEX standing in as programs that just end, and a small
// lesson whose signs say in the trace which word they show.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lesson/engine.h"
#include "frontends/headless/headless.h"
#include "tests/support/run.h"

namespace kolvari::testing {

inline std::vector<trace_line> parse_trace(const std::string& text) {
  std::istringstream in(text);
  return parse_trace(in);
}

// Services on the headless front end, for running routines directly.
class bench_services {
 public:
  explicit bench_services(std::string keys = "", double clock = 0)
      : file_(std::tmpfile()),
        sink_(file_),
        front_(clock, 3600),
        rt(front_, &sink_, key_source(parse_key_script(keys))) {}
  ~bench_services() { std::fclose(file_); }
  bench_services(const bench_services&) = delete;
  bench_services& operator=(const bench_services&) = delete;

  // A cleared graphics screen with the pen at the centre, scale 14, as a lesson starts a sign.
  void graphics() {
    rt.set_screen_mode(screen_mode::graphics);
    rt.set_colours(1, 7);
    rt.clear_screen();
    rt.draw_macro({"S14"});
  }

  // The trace written so far.
  std::vector<trace_line> trace() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    return parse_trace(text);
  }
  std::vector<std::string> draws() {
    std::vector<std::string> out;
    for (const trace_line& l : trace())
      if (l.event == "draw") out.push_back(l.args);
    return out;
  }
  const screen& shown() const { return rt.current_screen(); }

 private:
  std::FILE* file_;
  trace_sink sink_;
  headless_frontend front_;

 public:
  services rt;
};

// A program that ends the run where it stands: FOYER and ANNEX for runs of one lesson, so the
// lesson's last screen is the run's final screen.
class ends_here : public program {
 public:
  explicit ends_here(services& rt) : rt_(rt) {}
  void run() override { rt_.end_program(); }

 private:
  services& rt_;
};

struct named_program {
  std::string name;
  program_maker make;
};

// Runs `first` in a suite of `programs`, FOYER and ANNEX ending the run.
inline headless_run run_programs(const std::string& first, std::vector<named_program> programs,
                                 const std::string& keys, float mode = 0, double clock = 0,
                                 std::function<void(const screen&)> on_hold = {}) {
  std::FILE* file = std::tmpfile();
  headless_run run;
  {
    trace_sink sink(file);
    headless_frontend front(clock, 3600);
    services rt(front, &sink, key_source(parse_key_script(keys)));
    rt.mode = mode;
    rt.on_hold = std::move(on_hold);
    suite s(rt);
    for (named_program& p : programs) s.add(p.name, std::move(p.make));
    auto stand_in = [](services& r) -> std::unique_ptr<program> {
      return std::make_unique<ends_here>(r);
    };
    s.add("FOYER", stand_in);
    s.add("ANNEX", stand_in);
    run.result.reason = "program-ended";
    try {
      s.run(first);
    } catch (const run_ended& e) {
      run.result.reason = e.reason;
      run.result.status = e.status;
    }
    rt.trace("end", run.result.reason);
    run.result.mode = rt.mode;
    run.result.final_screen = rt.current_screen();
  }
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  std::fclose(file);
  run.trace = parse_trace(text);
  return run;
}

inline headless_run run_lesson(const lesson_description& lesson, const std::string& keys,
                               float mode = 0, double clock = 0) {
  return run_programs(lesson.name, {{lesson.name, lesson_maker(lesson)}}, keys, mode, clock);
}

// DRILL: seven words whose signs each draw one mark that names the word ("C0M3,3" for
// THREE) and hold it a second.
inline const lesson_description& drill_lesson() {
  static const lesson_description lesson = [] {
    static const char* const marks[] = {"C0M1,1", "C0M2,2", "C0M3,3", "C0M4,4",
                                        "C0M5,5", "C0M6,6", "C0M7,7"};
    static const char* const words[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"};
    std::vector<sign_script> signs;
    for (int k = 0; k < 7; ++k) signs.push_back({words[k], {}, {draw(marks[k]), pause(1)}});
    return lesson_description{
        .name = "DRILL",
        .word_count = 7,
        .words = " ONE,TWO ,THREE,FOUR, FIVE,SIX,SEVEN",
        .legend_lines = {{1, 1, "1=ONE:2=TWO:3=THREE:4=FOUR"}, {3, 2, "5=FIVE:6=SIX:7=SEVEN"}},
        .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
        .signs = std::move(signs),
        .return_program = "FOYER",
        .retry_pause = 1,
        .practice_only = false,
        .draw_head = head_form::curtain,
        .circle = {},
    };
  }();
  return lesson;
}

// The word a DRILL mark names, 0 for any other draw.
inline int drill_mark(const std::string& draw_args) {
  if (draw_args.size() == 8 && draw_args.compare(0, 4, "\"C0M") == 0 &&
      draw_args[4] == draw_args[6] && draw_args[5] == ',' && draw_args[4] >= '1' &&
      draw_args[4] <= '7')
    return draw_args[4] - '0';
  return 0;
}

// The item shown last in a run, by `item_of` over its draws.
inline int last_item(const headless_run& run,
                     const std::function<int(const std::string&)>& item_of) {
  int item = 0;
  for (const trace_line& l : run.trace)
    if (l.event == "draw")
      if (const int k = item_of(l.args)) item = k;
  return item;
}

// Builds a test's key script question by question: each run replays the keys so far, ends at
// the poll after the next item is shown, and `keys_for` answers that item. The headless run is
// the same for the same keys, so the script found is the script that the final run answers.
inline std::string answer_questions(
    const std::function<headless_run(const std::string&)>& run,
    const std::function<int(const std::string&)>& item_of, std::string script, int count,
    const std::function<std::string(int question, int item)>& keys_for,
    std::vector<int>* asked = nullptr) {
  for (int q = 0; q < count; ++q) {
    const int item = last_item(run(script), item_of);
    if (asked) asked->push_back(item);
    script += keys_for(q, item);
  }
  return script;
}


}  // namespace kolvari::testing
