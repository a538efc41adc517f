#include "runtime/window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/app.h"
#include "runtime/headless/png.h"
#include "runtime/pixels.h"
#include "runtime/headless/headless.h"

namespace {

using namespace kolvari;

// Sets an environment variable for one test and puts the old value back.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~scoped_env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Closes the window if the run has not ended in time, so a lost key fails the test instead
// of hanging it.
class watchdog {
 public:
  explicit watchdog(double seconds)
      : thread_([this, seconds] {
          std::unique_lock lock(m_);
          if (!cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) {
            fired_ = true;
            request_window_close();
          }
        }) {}
  ~watchdog() { stop(); }
  void stop() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

class WindowFrontend : public testing::Test {
 protected:
  scoped_env video_{"SDL_VIDEODRIVER", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER")
                                                                       : "offscreen"};
  scoped_env audio_{"SDL_AUDIODRIVER", "dummy"};

  std::unique_ptr<frontend> open(window_options o = {}) {
    std::string error;
    auto f = open_window(o, error);
    EXPECT_TRUE(f) << error;
    return f;
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The time of the first trace line with this event and these arguments, or -1.
double trace_time(const std::string& trace, const std::string& event_and_args) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos && line.substr(space + 1) == event_and_args)
      return std::stod(line.substr(0, space));
  }
  return -1;
}

TEST_F(WindowFrontend, FoyerTakesTypedKeysAtTheirTimes) {
  struct test_case {
    const char* keys;
    double at;
  };
  for (const test_case& c : {test_case{"7{ENTER}", 0.0}, test_case{"{WAIT 0.3}7{ENTER}", 0.3}}) {
    SCOPED_TRACE(c.keys);
    run_options o;
    o.trace_path = testing::TempDir() + "window_foyer_trace.txt";
    o.keys = c.keys;
    auto front = open();
    ASSERT_TRUE(front);
    run_result r;
    {
      watchdog guard(20);
      r = run_suite(o, *front);
      guard.stop();
      EXPECT_FALSE(guard.fired()) << "FOYER never took the keys";
    }
    EXPECT_EQ(r.reason, "program-ended");
    EXPECT_EQ(r.status, 0);
    for (int row = 1; row <= screen::rows; ++row)
      EXPECT_EQ(r.final_screen.row_text(row), std::string(80, ' ')) << "row " << row;
    const std::string trace = read_file(o.trace_path);
    const double typed = trace_time(trace, R"(input "Press number for choice" "7")");
    EXPECT_GE(typed, c.at) << trace;
    EXPECT_GE(trace_time(trace, "end program-ended"), typed);
  }
}

TEST_F(WindowFrontend, ClosingTheWindowEndsTheRunWhileItWaits) {
  run_options o;
  o.trace_path = testing::TempDir() + "window_close_trace.txt";
  auto front = open();
  ASSERT_TRUE(front);
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    request_window_close();
  });
  run_result r;
  {
    watchdog guard(20);
    r = run_suite(o, *front);
  }
  closer.join();
  EXPECT_EQ(r.reason, "window-closed");
  EXPECT_EQ(r.status, 0);
  const std::string trace = read_file(o.trace_path);
  // It was waiting at FOYER's prompt when the window closed.
  EXPECT_GE(trace_time(trace, "locate 23 6"), 0) << trace;
  EXPECT_GE(trace_time(trace, "end window-closed"), 0.3) << trace;
}

TEST_F(WindowFrontend, WaitsMeetTheirDeadlinesAndWakeOnKeys) {
  struct test_case {
    const char* name;
    double wait;
    const char* typed;  // typed by a person this long after the wait began
    double typed_at;
    bool wake_on_key;
    std::size_t expect_keys;
  };
  const std::vector<test_case> cases = {
      {"half a millisecond", 0.0005, "", 0, false, 0},
      {"under the event timeout", 0.0015, "", 0, false, 0},
      {"one poll", 0.0101, "", 0, false, 0},
      {"a pause", 0.25, "", 0, false, 0},
      {"longer than one sleep", 0.35, "", 0, false, 0},
      {"a key wakes it", 5, "a", 0.2, true, 1},
      {"keys do not end a pause", 0.3, "ab", 0.1, false, 2},
      {"a key that comes too late", 0.1, "a", 0.6, true, 0},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto front = open();
    ASSERT_TRUE(front);
    key_buffer keys;
    const double start = front->now();
    std::thread typist([&c] {
      if (!*c.typed) return;
      std::this_thread::sleep_for(std::chrono::duration<double>(c.typed_at));
      type_window_text(c.typed);
    });
    EXPECT_FALSE(front->wait_until(start + c.wait, keys, c.wake_on_key));
    const double end = front->now();
    typist.join();
    EXPECT_EQ(keys.size(), c.expect_keys);
    if (c.wake_on_key && c.expect_keys > 0) {
      EXPECT_GE(end, start + c.typed_at) << "woke before the key came";
      EXPECT_LT(end, start + c.typed_at + 1) << "did not wake on the key";
    } else {
      EXPECT_GE(end, start + c.wait) << "ended early";
      EXPECT_LT(end, start + c.wait + 0.5);
    }
  }
}

std::string shown(key_buffer& keys) {
  std::string out;
  while (!keys.empty()) {
    const key_text k = keys.pop();
    if (k[0] == '\0') out += "{0;" + std::to_string(static_cast<unsigned char>(k[1])) + "}";
    else out += k;
  }
  return out;
}

TEST_F(WindowFrontend, KeysReachProgramsAsTheyExpectThem) {
  struct test_case {
    const char* key;  // SDL key name, or nullptr for typed text
    held_keys held;
    const char* text;
    std::string expect;
  };
  const std::vector<test_case> cases = {
      {"Return", {}, nullptr, "\r"},
      {"Keypad Enter", {}, nullptr, "\r"},
      {"Escape", {}, nullptr, "\x1b"},
      {"Backspace", {}, nullptr, "\b"},
      {"Tab", {}, nullptr, "\t"},
      {"F1", {}, nullptr, "{0;59}"},
      {"F10", {}, nullptr, "{0;68}"},
      {"Up", {}, nullptr, "{0;72}"},
      {"Down", {}, nullptr, "{0;80}"},
      {"Left", {}, nullptr, "{0;75}"},
      {"Right", {}, nullptr, "{0;77}"},
      {"Home", {}, nullptr, "{0;71}"},
      {"End", {}, nullptr, "{0;79}"},
      {"Delete", {}, nullptr, "{0;83}"},
      {"Keypad 8", {}, nullptr, "{0;72}"},
      {"Keypad 8", {.num_lock = true}, nullptr, ""},  // a digit, which comes as text
      {"A", {}, nullptr, ""},                           // letters come as text
      {"Return", {.alt = true}, nullptr, ""},           // fullscreen, not a key
      {"F11", {}, nullptr, ""},
      {"F12", {}, nullptr, ""},
      {nullptr, {}, "Hello, 7!", "Hello, 7!"},
      {nullptr, {}, "~ {}", "~ {}"},
      {nullptr, {}, "caf\xc3\xa9!", "caf!"},  // no key for a letter outside ASCII
      {nullptr, {}, "a\x7f" "b", "ab"},
  };
  auto front = open();
  ASSERT_TRUE(front);
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : c.text);
    if (c.key) press_window_key(c.key, c.held);
    else type_window_text(c.text);
    key_buffer keys;
    front->wait_until(front->now() + 0.05, keys, false);
    EXPECT_EQ(shown(keys), c.expect);
  }
  // The fullscreen toggles above left the window usable.
  type_window_text("x");
  key_buffer keys;
  front->wait_until(front->now() + 0.05, keys, false);
  EXPECT_EQ(shown(keys), "x");

  press_window_key("C", {.ctrl = true});
  const auto end = front->wait_until(front->now() + 5, keys, true);
  ASSERT_TRUE(end) << "Ctrl+C did not end the run";
  EXPECT_EQ(end->reason, "window-closed");
  EXPECT_EQ(end->status, 0);
}

TEST_F(WindowFrontend, KeysBeyondTheBufferAreDropped) {
  auto front = open();
  ASSERT_TRUE(front);
  for (int i = 0; i < 20; ++i) type_window_text(std::string(1, static_cast<char>('a' + i)));
  key_buffer keys;
  front->wait_until(front->now() + 0.05, keys, false);
  EXPECT_EQ(shown(keys), "abcdefghijklmnop");
}

TEST_F(WindowFrontend, ClockStartsAtTheGivenTimeOrTheTimeOfDay) {
  window_options w;
  w.start_clock = 3723.5;
  auto fixed = open(w);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->start_clock(), 3723.5);
  EXPECT_TRUE(fixed->live_keyboard());
  fixed.reset();

  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double expected = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
  auto local = open();
  ASSERT_TRUE(local);
  const double got = local->start_clock();
  EXPECT_LT(std::fabs(std::fmod(got - expected + 86400 + 43200, 86400) - 43200), 2.0) << got;
}

TEST_F(WindowFrontend, F2AndF3ToggleTheComfortsAndReachNoProgram) {
  auto front = open();
  ASSERT_TRUE(front);
  struct test_case {
    std::vector<const char*> pressed;
    comforts before, after;
  };
  const std::vector<test_case> cases = {
      {{"F2"}, {}, {true, false}},
      {{"F3"}, {}, {false, true}},
      {{"F2"}, {true, true}, {false, true}},
      {{"F2", "F3"}, {}, {true, true}},
      {{"F3", "F3"}, {true, false}, {true, false}},
      {{"F2"}, {}, {true, false}},  // with nothing typed in between: nothing carried over
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.pressed.size() == 1 ? c.pressed[0] : "two keys");
    for (const char* k : c.pressed) press_window_key(k);
    key_buffer keys;
    const double start = front->now();
    // A toggle wakes even a wait for a key, so that the title can say so at once.
    EXPECT_FALSE(front->wait_until(start + 5, keys, true));
    EXPECT_LT(front->now() - start, 2);
    front->wait_until(front->now() + 0.05, keys, false);  // the second key, if any
    EXPECT_EQ(shown(keys), "") << "no program sees F2 or F3";
    EXPECT_EQ(front->comforts_wanted(c.before), c.after);
    EXPECT_EQ(front->comforts_wanted(c.after), c.after) << "asked again: nothing new";
  }
  press_window_key("F4");
  key_buffer keys;
  front->wait_until(front->now() + 0.05, keys, false);
  EXPECT_EQ(shown(keys), "{0;62}") << "the other keys still reach programs";
}

// Waits until the window's title says `text`, or gives up after a while.
bool title_comes(const std::string& text) {
  for (int i = 0; i < 400; ++i) {
    if (window_title() == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// A learner at the window: F2 and F3 in HANDSHOW, the title, the trace, a mirrored letter,
// and the settings kept in the configuration folder for the next run.
TEST_F(WindowFrontend, ComfortsToggledInARunAreShownTracedAndKept) {
  const std::string config = testing::TempDir() + "kolvari-window-config";
  std::filesystem::remove_all(config);
  scoped_env xdg("XDG_CONFIG_HOME", config.c_str());
  const std::string trace_path = testing::TempDir() + "window_comforts_trace.txt";
  const std::string shown_at_end = testing::TempDir() + "window_comforts_screen.png";
  const std::string plain = "KOLVARI for Theater - HANDSHOW";
  const std::string mirrored = plain + " \u2014 left-handed";
  const std::string both = mirrored + " \u2014 slow";
  std::string failed;
  std::thread learner([&] {
    if (!title_comes(plain)) failed = "the program never started";
    press_window_key("F3");
    if (!title_comes(plain + " \u2014 slow")) failed = "F3 did not show";
    press_window_key("F2");
    if (!title_comes(both)) failed = "F2 did not show";
    press_window_key("F3");
    if (!title_comes(mirrored)) failed = "F3 again did not show";
    type_window_text("A");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    request_window_close();
  });
  int status;
  {
    watchdog guard(30);
    status = run_app({"HANDSHOW", "--mute", "--trace", trace_path, "--screen", shown_at_end});
  }
  learner.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(status, 0);
  const std::string trace = read_file(trace_path);
  EXPECT_GE(trace_time(trace, "comforts left-handed=off slow=on"), 0) << trace;
  EXPECT_GE(trace_time(trace, "comforts left-handed=on slow=on"), 0) << trace;
  EXPECT_GT(trace_time(trace, "key 65"), trace_time(trace, "comforts left-handed=on slow=off")) << trace;
  EXPECT_EQ(read_file(config + "/kolvari/settings"), "left-handed=on\nslow=off\nquizword-speed=1.5\n");

  // The letter as shown equals the letter drawn left-handed headless.
  run_options o;
  o.program = "HANDSHOW";
  o.keys = "A";
  o.left_handed = true;
  headless_frontend headless;
  const indexed_image at_end = read_png(shown_at_end);
  EXPECT_TRUE(at_end.index == screen_image(run_suite(o, headless).final_screen).index);

  // The next run starts left-handed.
  std::thread closer([&] {
    if (!title_comes(mirrored)) failed = "the kept setting did not show";
    request_window_close();
  });
  {
    watchdog guard(30);
    status = run_app({"HANDSHOW", "--mute", "--trace", trace_path});
  }
  closer.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(status, 0);
  const std::string next = read_file(trace_path);
  EXPECT_EQ(next.substr(next.find(' ') + 1, next.find('\n') - next.find(' ') - 1),
            "comforts left-handed=on slow=off")
      << "the first line";
  std::filesystem::remove_all(config);
}

TEST_F(WindowFrontend, WithoutADisplayTellsToRunHeadless) {
  scoped_env video("SDL_VIDEODRIVER", nullptr);
  scoped_env x("DISPLAY", nullptr);
  scoped_env wayland("WAYLAND_DISPLAY", nullptr);
  std::string error;
  auto front = open_window({}, error);
  EXPECT_FALSE(front);
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

}  // namespace
