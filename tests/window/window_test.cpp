#include "frontends/window/window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/lib/app.h"
#include "app/lib/window_module.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/png.h"
#include "frontends/picture.h"
#include "runtime/pixels.h"
#include "frontends/window/testing/window_testing.h"
#include "tests/support/env.h"

namespace {

using namespace kolvari;

// run_app opens the window linked into the tests, which they press keys at and read, not
// the module's copy.
[[maybe_unused]] const bool window_linked_in = (open_windows_with(&open_window), true);

// Closes the window if the run has not ended in time, so a lost key fails the test instead
// of hanging it.
class watchdog {
 public:
  explicit watchdog(double seconds)
      : thread_([this, seconds] {
          std::unique_lock lock(m_);
          if (!cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                            [this] { return done_; })) {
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

class WindowFrontend : public ::testing::Test {
 protected:
  scoped_env video_{"SDL_VIDEODRIVER",
                    std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "offscreen"};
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

class recorded_window;
// The window run_app opened last, recorded: set before its run begins.
std::atomic<recorded_window*> app_window{nullptr};

// The window as the core sees it, with every present kept: what was shown, and when. The run
// ends as a closed window once `stop_at` seconds have passed.
class recorded_window final : public frontend {
 public:
  struct shown {
    double t;
    std::array<std::uint8_t, screen::width * screen::height> pixels;
  };
  recorded_window(frontend& inner, double stop_at) : inner_(inner), stop_at_(stop_at) {}
  recorded_window(std::unique_ptr<frontend> inner, double stop_at)
      : owned_(std::move(inner)), inner_(*owned_), stop_at_(stop_at) {}
  ~recorded_window() override {
    recorded_window* self = this;
    app_window.compare_exchange_strong(self, nullptr);
  }
  recorded_window(const recorded_window&) = delete;
  recorded_window& operator=(const recorded_window&) = delete;
  std::vector<shown> presents;
  // Ends the run this long after the nth sound that begins at `hz`, instead.
  void stop_after_sounds(double hz, int n, double after) {
    stop_hz_ = hz, stop_count_ = n, stop_after_ = after;
  }
  // Ends the run, instead, at the first wait after the trace at `path` holds `text` `n` times.
  void stop_once_traced(std::string path, std::string text, int n = 1) {
    trace_path_ = std::move(path), trace_text_ = std::move(text), trace_count_ = n;
  }
  // From any thread: how often the program waited for a key, and how often it went back to
  // waiting for one having taken those the window gave it.
  int key_waits() const { return key_waits_; }
  int keys_taken() const { return keys_taken_; }

  double now() override { return inner_.now(); }
  double start_clock() const override { return inner_.start_clock(); }
  double frame_period() const override { return inner_.frame_period(); }
  void present(const screen& s) override {
    inner_.present(s);
    presents.push_back({inner_.now(), s.pixels()});
  }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    if (now() >= stop_at_ || traced_enough()) return run_end{"window-closed", 0};
    if (wake_on_key) {
      ++key_waits_;
      if (keys.empty() && std::exchange(key_came_, false)) ++keys_taken_;
    }
    auto end = inner_.wait_until(std::min(deadline, stop_at_), keys, wake_on_key);
    if (!keys.empty()) key_came_ = true;
    return end;
  }
  void sound(std::span<const note> notes) override {
    inner_.sound(notes);
    if (!notes.empty() && notes.front().hz == stop_hz_ && --stop_count_ == 0)
      stop_at_ = std::min(stop_at_, now() + stop_after_);
  }
  bool live_keyboard() const override { return inner_.live_keyboard(); }
  void set_title(std::string_view text) override { inner_.set_title(text); }
  comforts comforts_wanted(comforts in_effect) override {
    return inner_.comforts_wanted(in_effect);
  }
  void keys_read(std::string_view keys, key_reading how) override {
    inner_.keys_read(keys, how);
  }

 private:
  bool traced_enough() {
    if (trace_text_.empty()) return false;
    // The run's trace is buffered; this is the thread that writes it.
    std::fflush(nullptr);
    const std::string trace = read_file(trace_path_);
    int n = 0;
    for (auto at = trace.find(trace_text_); at != std::string::npos;
         at = trace.find(trace_text_, at + 1))
      ++n;
    return n >= trace_count_;
  }

  std::unique_ptr<frontend> owned_;
  frontend& inner_;
  double stop_at_;
  double stop_hz_ = -1, stop_after_ = 0;
  int stop_count_ = 0;
  std::string trace_path_, trace_text_;
  int trace_count_ = 0;
  std::atomic<int> key_waits_{0}, keys_taken_{0};
  bool key_came_ = false;
};

std::unique_ptr<frontend> open_recorded_window(const window_options& o, std::string& error) {
  auto inner = open_window(o, error);
  if (!inner) return nullptr;
  auto recorded = std::make_unique<recorded_window>(std::move(inner), 3600);
  app_window = recorded.get();
  return recorded;
}

// Polls, from a thread of the test's own, until `done` holds; false when it did not within
// `seconds`.
template <class condition>
bool comes_within(double seconds, condition done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int drawn(const recorded_window::shown& p) {
  return static_cast<int>(
      std::count_if(p.pixels.begin(), p.pixels.end(), [](std::uint8_t v) { return v != 0; }));
}

TEST_F(WindowFrontend, FoyerTakesTypedKeysAtTheirTimes) {
  struct test_case {
    const char* keys;
    double at;
  };
  for (const test_case& c : {test_case{"7{ENTER}", 0.0}, test_case{"{WAIT 0.3}7{ENTER}", 0.3}}) {
    SCOPED_TRACE(c.keys);
    run_options o;
    o.trace_path = temp_path("window_foyer_trace.txt");
    o.keys = c.keys;
    auto front = open();
    ASSERT_TRUE(front);
    run_result r;
    {
      watchdog guard(60);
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
  o.trace_path = temp_path("window_close_trace.txt");
  auto front = open();
  ASSERT_TRUE(front);
  recorded_window recorded(*front, 60);
  double closed_at = -1;
  std::thread closer([&] {
    // Once FOYER waits at its prompt.
    if (comes_within(60, [&] { return recorded.key_waits() > 0; })) closed_at = front->now();
    request_window_close();
  });
  const run_result r = run_suite(o, recorded);
  closer.join();
  EXPECT_EQ(r.reason, "window-closed");
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(closed_at, 0) << "FOYER never waited for a key";
  const std::string trace = read_file(o.trace_path);
  EXPECT_GE(trace_time(trace, "locate 23 6"), 0) << trace;
  // The trace's times are whole milliseconds.
  EXPECT_GE(trace_time(trace, "end window-closed"), closed_at - 0.0005) << trace;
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
      {"keys do not end a pause", 1, "ab", 0.1, false, 2},
      {"a key that comes too late", 0.1, "a", 1.5, true, 0},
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
    if (k[0] == '\0')
      out += "{0;" + std::to_string(static_cast<unsigned char>(k[1])) + "}";
    else
      out += k;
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
      {"Backspace", {.repeat = true}, nullptr, "\b"},  // held: into an empty buffer it repeats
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
      {"A", {}, nullptr, ""},                         // letters come as text
      {"Return", {.alt = true}, nullptr, ""},         // fullscreen, not a key
      {"F11", {}, nullptr, ""},
      {"F12", {}, nullptr, ""},
      {nullptr, {}, "Hello, 7!", "Hello, 7!"},
      {nullptr, {}, "~ {}", "~ {}"},
      {nullptr, {}, "caf\xc3\xa9!", "caf!"},  // no key for a letter outside ASCII
      {nullptr,
       {},
       "a\x7f"
       "b",
       "ab"},
  };
  auto front = open();
  ASSERT_TRUE(front);
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : c.text);
    if (c.key)
      press_window_key(c.key, c.held);
    else
      type_window_text(c.text);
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
      {{"F6"}, {}, {.high_contrast = true}},
      {{"F7"}, {.show_sounds = true}, {}},
      {{"F6", "F7"}, {.slow = true}, {.slow = true, .high_contrast = true, .show_sounds = true}},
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

// Waits until the window's title says `text`, or gives up after a generous while.
bool title_comes(const std::string& text) {
  return comes_within(60, [&] { return window_title() == text; });
}

// A learner at the window: F2 and F3 in HANDSHOW, the title, the trace, a mirrored letter,
// and the settings kept in the configuration folder for the next run.
TEST_F(WindowFrontend, ComfortsToggledInARunAreShownTracedAndKept) {
  const std::string config = temp_path("kolvari-window-config");
  std::filesystem::remove_all(config);
  scoped_env xdg("XDG_CONFIG_HOME", config.c_str());
  const std::string trace_path = temp_path("window_comforts_trace.txt");
  const std::string shown_at_end = temp_path("window_comforts_screen.png");
  const std::string plain = "KOLVARI for Theater - HANDSHOW";
  const std::string mirrored = plain + " - left-handed";
  const std::string both = mirrored + " - slow";
  std::string failed;
  std::thread learner([&] {
    if (!title_comes(plain)) failed = "the program never started";
    press_window_key("F3");
    if (!title_comes(plain + " - slow")) failed = "F3 did not show";
    press_window_key("F2");
    if (!title_comes(both)) failed = "F2 did not show";
    press_window_key("F3");
    if (!title_comes(mirrored)) failed = "F3 again did not show";
    const recorded_window* window = app_window.load();
    const int taken = window ? window->keys_taken() : 0;
    type_window_text("A");
    // Until HANDSHOW has shown the letter and waits for the next.
    if (!window || !comes_within(60, [&] { return window->keys_taken() > taken; }))
      failed = "the letter was never taken";
    request_window_close();
  });
  int status;
  {
    open_windows_with(&open_recorded_window);
    watchdog guard(120);
    status = run_app({"HANDSHOW", "--mute", "--trace", trace_path, "--screen", shown_at_end});
    open_windows_with(&open_window);
  }
  learner.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(status, 0);
  const std::string trace = read_file(trace_path);
  EXPECT_GE(trace_time(trace, "comforts left-handed=off slow=on"), 0) << trace;
  EXPECT_GE(trace_time(trace, "comforts left-handed=on slow=on"), 0) << trace;
  EXPECT_GT(trace_time(trace, "key 65"), trace_time(trace, "comforts left-handed=on slow=off"))
      << trace;
  EXPECT_EQ(read_file(config + "/kolvari/settings"),
            "left-handed=on\nslow=off\nquizword-speed=1.5\n");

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
    watchdog guard(60);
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

// The places of a lesson circle round (150,140), as its texts round them.
std::vector<std::pair<int, int>> circle_places(int radius, int step) {
  std::vector<std::pair<int, int>> out;
  for (int x = radius; x >= -radius; x -= step)
    out.push_back(
        {150 + x, 140 + static_cast<int>(std::lround(std::sqrt(radius * radius - x * x)))});
  for (int x = -radius; x <= radius; x += step)
    out.push_back(
        {150 + x, 140 - static_cast<int>(std::lround(std::sqrt(radius * radius - x * x)))});
  return out;
}

TEST_F(WindowFrontend, MovingHandsAreShownAtEveryPlaceAndNeverWithoutTheHand) {
  struct test_case {
    const char* program;
    const char* keys;
    int radius, step;
    double hold;
  };
  for (const test_case& c :
       {test_case{"HEARTS", "2", 5, 1, 0.05}, test_case{"CURTAIN2", "3", 10, 5, 0}}) {
    SCOPED_TRACE(c.program);
    run_options o;
    o.program = c.program;
    o.trace_path = temp_path("window_circle_trace.txt");
    o.mode = 3;
    o.keys = c.keys;
    auto front = open();
    ASSERT_TRUE(front);
    const double frame = front->frame_period();
    ASSERT_GT(frame, 0);
    recorded_window recorded(*front, 60);
    // Once the sign is over and the lesson shows its numbers again.
    recorded.stop_once_traced(o.trace_path, "print \"PRESS THE NUMBER", 2);
    const run_result r = run_suite(o, recorded);
    ASSERT_EQ(r.reason, "window-closed");
    const auto& shown = recorded.presents;
    const std::vector<std::pair<int, int>> places = circle_places(c.radius, c.step);
    // From the trace, whose present lines are the presents in order: the circle begins with
    // a draw at its first place, and ends with the draw at its centre after the last.
    std::size_t from = 0, circle_end = 0, presents = 0;
    bool begun = false, ended = false;
    {
      std::istringstream lines(read_file(o.trace_path));
      for (std::string line; std::getline(lines, line);) {
        int x = 0, y = 0;
        if (line.size() > 8 && line.compare(line.size() - 8, 8, " present") == 0) ++presents;
        if (!begun && std::sscanf(line.c_str(), "%*f draw \"C0M%d,%d", &x, &y) == 2 &&
            std::hypot(x - 150, y - 140) <= c.radius + 0.5)
          begun = true, from = presents;
        if (begun && !ended && line.find(" draw \"M150,140") != std::string::npos)
          ended = true, circle_end = presents;
      }
    }
    ASSERT_TRUE(begun && ended);
    ASSERT_EQ(presents, shown.size());
    if (std::getenv("KOLVARI_SHOW_PRESENTS"))
      for (std::size_t i = 0; i < shown.size(); ++i)
        std::printf("%zu %.4f %d\n", i, shown[i].t, drawn(shown[i]));
    // One present a place; before them, at most the picture as it was before the hand's first
    // draw, where that draw changed pixels not shown yet.
    ASSERT_GE(circle_end - from, places.size()) << "presents while the hand went round";
    ASSERT_LE(circle_end - from, places.size() + 1) << "presents while the hand went round";
    const std::size_t first = circle_end - places.size();
    ASSERT_GT(first, 0u);
    // The hand's pixels: what the first place shows more than the picture before it.
    const int without = drawn(shown[first - 1]);
    const int hand = drawn(shown[first]) - without;
    ASSERT_GT(hand, 50);
    for (std::size_t i = first; i < circle_end; ++i)
      EXPECT_GT(drawn(shown[i]), without + hand / 2)
          << "present " << i - first << " at " << shown[i].t << " shows no hand";
    // Each place its own present: the hand's pixels (those the picture before the circle did
    // not have) are alike only where the places are the same.
    const auto& before = shown[first - 1].pixels;
    auto differing = [&](std::size_t i, std::size_t j) {
      int n = 0;
      for (std::size_t k = 0; k < before.size(); ++k)
        n += (shown[i].pixels[k] != 0 && before[k] == 0) !=
             (shown[j].pixels[k] != 0 && before[k] == 0);
      return n;
    };
    for (std::size_t i = 0; i < places.size(); ++i)
      for (std::size_t j = i + 1; j < places.size(); ++j)
        EXPECT_EQ(differing(first + i, first + j) < hand / 4, places[i] == places[j])
            << "places " << i << " and " << j << ": " << differing(first + i, first + j)
            << " pixels differ";
    // Without holds, a picture stands its frame by the showing rule; with them, by the hold,
    // which the sanitizers' slow drawing may spend before the picture is shown.
    if (c.hold == 0 || !sanitized) {
      for (std::size_t i = first + 1; i < circle_end; ++i)
        EXPECT_GE(shown[i].t - shown[i - 1].t, frame * 0.9) << "a place stood less than a frame";
    }
    if (c.hold > 0) {
      // The holds set the pace; a busy machine may stretch it, so within a quarter here and
      // exactly in window_bench.
      ASSERT_LT(circle_end, shown.size());
      const double took = shown[circle_end].t - shown[first].t;
      const double expected = static_cast<double>(places.size()) * c.hold;
      // The sanitizers make every draw many times slower, and drawing takes its time between
      // the holds: there only the presents are checked.
      if (!sanitized) {
        EXPECT_NEAR(took, expected, 0.25 * expected) << "the circle took " << took;
      }
      std::printf("%s: %zu places in %.4f s, frame %.4f s\n", c.program, places.size(), took,
                  frame);
    } else {
      std::printf("%s: %zu places, each presented\n", c.program, places.size());
    }
  }
}

TEST_F(WindowFrontend, EscAfterABurstOfKeysStillLeavesHandshow) {
  run_options o;
  o.program = "HANDSHOW";
  o.trace_path = temp_path("window_burst_trace.txt");
  auto front = open();
  ASSERT_TRUE(front);
  // Typed before HANDSHOW looks at a key: twenty letters fill the buffer, then Esc.
  for (int i = 0; i < 20; ++i) type_window_text("B");
  press_window_key("Escape");
  recorded_window recorded(*front, 60);
  recorded.stop_once_traced(o.trace_path, " start FOYER");
  const run_result r = run_suite(o, recorded);
  EXPECT_EQ(r.reason, "window-closed");
  const std::string trace = read_file(o.trace_path);
  EXPECT_GE(trace_time(trace, "hand_over FOYER"), 0) << trace;
  EXPECT_GE(trace_time(trace, "start FOYER mode=0"), 0);
  int letters = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) letters += line.ends_with(" key 66");
  EXPECT_EQ(letters, 15) << "the sixteenth letter gave its place to Esc";
}

TEST_F(WindowFrontend, EscAfterHoldingALetterLeavesWithinAMotion) {
  run_options o;
  o.program = "HANDSHOW";
  o.trace_path = temp_path("window_held_trace.txt");
  auto front = open();
  ASSERT_TRUE(front);
  // J held down for a while, as a keyboard repeats it (a press, then repeats with their text),
  // then Esc: every motion a letter takes is one Esc waits for.
  press_window_key("J");
  type_window_text("J");
  for (int i = 0; i < 40; ++i) {
    press_window_key("J", {.repeat = true});
    type_window_text("J");
  }
  press_window_key("Escape");
  recorded_window recorded(*front, 60);
  recorded.stop_once_traced(o.trace_path, " start FOYER");
  EXPECT_EQ(run_suite(o, recorded).reason, "window-closed");
  const std::string trace = read_file(o.trace_path);
  EXPECT_GE(trace_time(trace, "start FOYER mode=0"), 0) << trace;
  int letters = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) letters += line.ends_with(" key 74");
  EXPECT_LE(letters, 2) << "Esc waited behind the repeats";
  EXPECT_GE(letters, 1);
}

// What the window's pixels show after each present equals the whole picture scaled afresh,
// however little changed since the one before.
TEST_F(WindowFrontend, PaintedPixelsAfterEachChangeAreTheWholePictureScaled) {
  struct test_case {
    renderer_choice renderer;
    const char* name;
    int tolerance;  // per colour channel: a GPU's filtering rounds as it likes
  };
  for (const test_case& c : {test_case{renderer_choice::software, "software", 0},
                             test_case{renderer_choice::accelerated, "accelerated", 3}}) {
    SCOPED_TRACE(c.name);
    window_options w;
    w.renderer = c.renderer;
    auto front = open(w);
    ASSERT_TRUE(front);
    const std::string used = window_renderer_name();
    if (c.renderer == renderer_choice::accelerated &&
        (used == "window surface" || used == "software")) {
      std::printf("no accelerated renderer on this video driver (%s); the X pass runs it\n",
                  used.c_str());
      continue;
    }
    keep_rendered_pixels(true);
    screen s;
    s.set_mode(screen_mode::text);
    // A letter, another after it, one overwritten by a letter with a longer last row, a line
    // cleared: each a small change of what the last present showed.
    const std::vector<std::pair<const char*, std::pair<int, int>>> steps = {
        {"A", {5, 5}}, {"W", {5, 6}}, {"_", {5, 5}}, {"Hello", {12, 30}}, {"", {12, 30}}};
    for (const auto& [text, at] : steps) {
      SCOPED_TRACE(std::string("after \"") + text + "\"");
      s.locate(at.first, at.second);
      if (*text)
        s.put_text(text);
      else
        s.clear_to_end_of_row();
      front->present(s);
      window_pixels got;
      ASSERT_TRUE(read_window_pixels(got));
      picture p;
      paint(s, p);
      const scaling how = plan_scaling(p.width, p.height, got.width, got.height, false);
      const std::vector<std::uint32_t> area = scale_picture(p, how);
      int wrong = 0, first_x = -1, first_y = -1;
      for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
          const bool inside = x >= how.area.x && x < how.area.x + how.area.w && y >= how.area.y &&
                              y < how.area.y + how.area.h;
          const std::uint32_t want =
              inside
                  ? area[static_cast<std::size_t>(y - how.area.y) * how.area.w + (x - how.area.x)]
                  : p.surround;
          const std::uint32_t have = got.argb[static_cast<std::size_t>(y) * got.width + x];
          for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((want >> shift) & 0xff) -
                         static_cast<int>((have >> shift) & 0xff)) > c.tolerance) {
              if (wrong++ == 0) first_x = x, first_y = y;
              break;
            }
        }
      EXPECT_EQ(wrong, 0) << "pixels unlike the picture scaled, the first at " << first_x << ","
                          << first_y << " of " << got.width << "x" << got.height;
    }
  }
}

// A sound seen: the border white for the flash, a yellow bar over the picture's top edge for
// the mark, and the picture's own pixels as they were; both gone once the sound is over.
TEST_F(WindowFrontend, ASoundSeenFlashesTheBorderOrMarksTheTopEdgeAndLeavesThePicture) {
  window_options w;
  w.renderer = renderer_choice::software;
  auto front = open(w);
  ASSERT_TRUE(front);
  keep_rendered_pixels(true);
  screen s;
  s.set_mode(screen_mode::graphics);
  s.set_colours(1, 1, -1);
  s.locate(10, 10);
  s.put_text("HAND");
  front->present(s);
  window_pixels before;
  ASSERT_TRUE(read_window_pixels(before));
  picture p;
  paint(s, p);
  const scaling how = plan_scaling(p.width, p.height, before.width, before.height, false);
  ASSERT_GT(how.area.y, 0) << "a border above the picture";
  auto at = [](const window_pixels& px, int x, int y) {
    return px.argb[static_cast<std::size_t>(y) * px.width + x] & 0xffffff;
  };
  auto picture_same = [&](const window_pixels& now) {
    for (int y = how.area.y; y < how.area.y + how.area.h; ++y)
      for (int x = how.area.x; x < how.area.x + how.area.w; ++x)
        if (at(now, x, y) != at(before, x, y)) return false;
    return true;
  };
  front->show_sound(sound_seen::frame_flash, 0.05);
  window_pixels flashed;
  ASSERT_TRUE(read_window_pixels(flashed));
  EXPECT_EQ(at(flashed, 0, 0), 0xffffffu) << "the border flashes";
  EXPECT_TRUE(picture_same(flashed));
  key_buffer keys;
  front->wait_until(front->now() + 0.5, keys, false);
  window_pixels after;
  ASSERT_TRUE(read_window_pixels(after));
  EXPECT_EQ(at(after, 0, 0), p.surround & 0xffffff) << "the flash is over";

  front->show_sound(sound_seen::edge_mark, 0.05);
  window_pixels marked;
  ASSERT_TRUE(read_window_pixels(marked));
  EXPECT_EQ(at(marked, how.area.x + how.area.w / 2, how.area.y - 1), 0xffff55u) << "the mark";
  EXPECT_EQ(at(marked, 0, 0), p.surround & 0xffffff) << "the rest of the border as it was";
  EXPECT_TRUE(picture_same(marked));
  front->wait_until(front->now() + 0.5, keys, false);
  ASSERT_TRUE(read_window_pixels(after));
  EXPECT_EQ(at(after, how.area.x + how.area.w / 2, how.area.y - 1), p.surround & 0xffffff)
      << "the mark is gone";
}

// Runs of sound in a wave, [from, to) in samples, split where three samples in a row are
// silent: a tone's own first sample can be 0, a gap between two tones is longer. A run still
// sounding at the end of the wave is left out.
std::vector<std::pair<std::size_t, std::size_t>> sound_runs(const std::vector<float>& samples) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t zeros = 3;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= 3)
      runs.push_back({i, i + 1});
    else
      runs.back().second = i + 1;
    zeros = 0;
  }
  if (!runs.empty() && zeros < 3) runs.pop_back();
  return runs;
}

TEST_F(WindowFrontend, WrongAnswerSweepsSoundWithoutGapOrOverlap) {
  const std::string wave = temp_path("window_sweeps.raw");
  std::remove(wave.c_str());
  scoped_env audio("SDL_AUDIODRIVER", "disk");
  scoped_env file("SDL_DISKAUDIOFILE", wave.c_str());
  run_options o;
  o.program = "QUIZABC";
  o.mode = 1;
  // Two different wrong letters miss a question, unless one of them is the letter asked.
  o.keys = "QXQXQXQX";
  o.trace_path = temp_path("window_sweeps_trace.txt");
  auto front = open();
  ASSERT_TRUE(front);
  {
    // Two sweeps show a gap or an overlap as well as many; the run ends once both are made.
    recorded_window recorded(*front, 60);
    recorded.stop_after_sounds(130, 2, 1.0);
    run_suite(o, recorded);
  }
  // The sounds the program made, in order: 's' a sweep of four tones, 't' the right tune.
  std::string made;
  std::size_t sweeps_in_trace = 0;
  {
    std::istringstream lines(read_file(o.trace_path));
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" tone 130 2") != std::string::npos) made += 's', ++sweeps_in_trace;
      if (line.find(" tune ") != std::string::npos) made += 't';
    }
  }
  ASSERT_GE(sweeps_in_trace, 2u) << "the game missed too few questions to hear its sweeps";
  constexpr double sample_rate = 48000;
  // The right tune's notes are short and parted by short silences; a sweep is one run of
  // sound, as long as its four tones together. A gap would part it into shorter runs.
  auto sweeps_in = [&](const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
    std::vector<double> ms;
    for (const auto& [from, to] : runs)
      if (const double m = static_cast<double>(to - from) / sample_rate * 1000; m >= 100) ms.push_back(m);
    return ms;
  };
  // The device writes the file at its own pace, which a busy machine slows: it is read until
  // it holds as many sweeps as the program made, or not at all within a generous while.
  std::vector<double> sweeps;
  comes_within(60, [&] {
    std::ifstream in(wave, std::ios::binary);
    std::vector<float> samples;
    for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    sweeps = sweeps_in(sound_runs(samples));
    return sweeps.size() >= sweeps_in_trace;
  });
  front.reset();
  for (std::size_t i = 0; i < sweeps.size(); ++i) {
    EXPECT_NEAR(sweeps[i], 4 * 2 / 18.2 * 1000, 1) << "sweep " << i + 1;
    std::printf("sweep %zu: %.2f ms\n", i + 1, sweeps[i]);
  }
  EXPECT_EQ(sweeps.size(), sweeps_in_trace) << "sounds in the trace " << made;
}

TEST_F(WindowFrontend, QuizabcKeepsTheHandInSightAndAnswersAKeyWithinAFrame) {
  run_options o;
  o.program = "QUIZABC";
  o.mode = 2;
  o.trace_path = temp_path("window_quizabc_trace.txt");
  auto front = open();
  ASSERT_TRUE(front);
  recorded_window recorded(*front, 60);
  // The run ends at the wait after the answer, which shows the answer first.
  recorded.stop_once_traced(o.trace_path, " key 81");
  std::atomic<double> typed_at{-1};
  std::thread learner([&] {
    // A letter typed once the hand is in sight and QUIZABC waits for one.
    if (!comes_within(60, [&] { return recorded.key_waits() > 0; })) return;
    typed_at = front->now();
    type_window_text("Q");
  });
  run_suite(o, recorded);
  learner.join();
  ASSERT_GE(typed_at, 0) << "QUIZABC never waited for a letter";
  const std::string trace = read_file(o.trace_path);
  const double typed = trace_time(trace, "key 81");
  // The trace's times are whole milliseconds.
  ASSERT_GE(typed, typed_at - 0.0005) << trace;
  // A frame on an idle machine (bench/window.sh tells it); the headroom is for a busy one,
  // still below a hold.
  constexpr double headroom = 0.5;
  EXPECT_LT(typed, typed_at + headroom) << "the key waited";
  // Above row 20 there is nothing but the hand until the answer's text comes.
  auto hand_pixels = [](const recorded_window::shown& p) {
    return std::count_if(p.pixels.begin(), p.pixels.begin() + 19 * 8 * screen::width,
                         [](std::uint8_t v) { return v != 0; });
  };
  // The trace's present lines are the presents in order: those before the key's line came
  // before the key was read.
  std::size_t before_key = 0;
  {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line) && !line.ends_with(" key 81");)
      before_key += line.ends_with(" present");
  }
  EXPECT_GT(before_key, 0u);
  ASSERT_LT(before_key, recorded.presents.size()) << "the answer was never shown";
  for (std::size_t i = 0; i < before_key; ++i)
    EXPECT_GT(hand_pixels(recorded.presents[i]), 100)
        << "a picture without the hand at " << recorded.presents[i].t;
  const double answer = recorded.presents[before_key].t - typed_at;
  EXPECT_LT(answer, headroom) << "the answer came " << answer << " s after the key";
}

// On an X display only (test.sh runs the window tests under Xvfb as well), with xdotool.
TEST(WindowOnX, DestroyedFromOutsideEndsAsAClose) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "x11" || !std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs SDL_VIDEODRIVER=x11 and a display";
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
  for (const char* renderer : {"auto", "software"}) {
    SCOPED_TRACE(renderer);
    const std::string trace = temp_path("window_destroyed_trace.txt"),
                      err = temp_path("window_destroyed_err.txt");
    std::remove(trace.c_str());
    const std::string command = std::string("SDL_AUDIODRIVER=dummy ") + KOLVARI_BINARY +
                                " --renderer " + renderer + " --trace " + trace + " 2>" + err +
                                " & pid=$!; " +
                                "w=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | "
                                "head -n 1); " +
                                "xdotool windowclose $w; wait $pid";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(read_file(err), "");
    EXPECT_GE(trace_time(read_file(trace), "end window-closed"), 0) << read_file(trace);
  }
}

// Runs a shell script in `dir` with `args` as $1, $2, ...; its wait status.
int run_script(const std::string& dir, const std::string& script,
               const std::vector<std::string>& args) {
  const std::string path = dir + "/script.sh";
  std::ofstream(path) << script;
  std::string command = "cd '" + dir + "' && bash script.sh";
  for (const std::string& a : args) command += " '" + a + "'";
  return std::system(command.c_str());
}

// The title as a window manager reads it (both of X's title properties), after F2 on, off and
// on again, on an Xvfb of the test's own with openbox where it is installed.
TEST(WindowOnX, TitleUnderAWindowManagerFollowsEveryChange) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop "
                  ">/dev/null") != 0)
    GTEST_SKIP() << "needs Xvfb, xdotool and xprop";
  std::string dir = ::testing::TempDir() + "kolvari-title-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  // Each wait is for what it waits for, for up to a minute: after each key, the title is read
  // once it has changed from the one before.
  run_script(dir, R"sh(
    { Xvfb -displayfd 3 -screen 0 1280x1024x24 3>display 2>/dev/null & x=$!; }
    for i in $(seq 1200); do [ -s display ] && break; sleep 0.05; done
    export DISPLAY=:$(cat display)
    if command -v openbox >/dev/null; then
      HOME=$PWD openbox >/dev/null 2>&1 & wm=$!
      for i in $(seq 1200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05
      done
    fi
    XDG_CONFIG_HOME=$PWD/config SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$1" HANDSHOW --mute 2>err & k=$!
    w=$(timeout 60 xdotool search --sync --pid $k | head -n 1)
    read_title() { xprop -id $w _NET_WM_NAME WM_NAME; }
    for i in $(seq 1200); do read_title | grep -q HANDSHOW && break; sleep 0.05; done
    read_title >titles
    for key in F2 F2 F2; do
      before=$(read_title)
      timeout 60 xdotool windowfocus --sync $w key $key
      for i in $(seq 1200); do [ "$(read_title)" != "$before" ] && break; sleep 0.05; done
      read_title >>titles
    done
    kill $k; wait $k; [ -n "$wm" ] && kill $wm; kill $x
    )sh",
             {KOLVARI_BINARY});
  const std::string plain = "KOLVARI for Theater - HANDSHOW", mirrored = plain + " - left-handed";
  std::string expected;
  for (const std::string& t : {plain, mirrored, plain, mirrored})
    expected += "_NET_WM_NAME(UTF8_STRING) = \"" + t + "\"\nWM_NAME(STRING) = \"" + t + "\"\n";
  EXPECT_EQ(read_file(dir + "/titles"), expected) << read_file(dir + "/err");
  std::filesystem::remove_all(dir);
}

// An Xvfb of the test's own of the screen's size (kept as it is between clients, so that a
// property set on the root window stays), with openbox unless `window_manager` is false, and
// with the work area `work_area` ("0, 0, 1920, 900") set on the root window when
// there is no window manager to report one. `steps` runs there, its $1 the program, with
// `opened NAME ARGS...`: starts the program in the window, waits until its window is up, and
// writes its inside's size to NAME; `close_it` ends the run (SIGTERM, which keeps the
// settings as a closed window does) and waits for its end. All in
// `dir`; every wait is for what it waits for, for up to a minute.
int run_on_own_screen(const std::string& dir, const std::string& size, bool window_manager,
                      const std::string& work_area, const std::string& steps) {
  const std::string screen = "-screen 0 " + size + "x24";
  const std::string script = "{ Xvfb -noreset -displayfd 3 " + screen + R"sh( 3>display 2>/dev/null & x=$!; }
    for i in $(seq 1200); do [ -s display ] && break; sleep 0.05; done
    export DISPLAY=:$(cat display)
    wm=
    if [ "$2" = wm ]; then
      HOME=$PWD openbox >/dev/null 2>&1 & wm=$!
      for i in $(seq 1200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05
      done
    elif [ -n "$3" ]; then
      xprop -root -f _NET_WORKAREA 32cccc -set _NET_WORKAREA "$3"
    fi
    inside() { xwininfo -id $w | sed -n 's/^ *Width: \([0-9]*\)$/\1/p; s/^ *Height: \([0-9]*\)$/x\1/p' | tr -d '\n'; }
    opened() {
      out=$1; shift
      XDG_CONFIG_HOME=$PWD/config SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$bin" "$@" --mute 2>>err & k=$!
      w=$(timeout 60 xdotool search --sync --onlyvisible --pid $k | head -n 1)
      # The size once it holds for a moment: a window manager may frame it after it shows.
      last=; for i in $(seq 600); do now=$(inside); [ -n "$now" ] && [ "$now" = "$last" ] && break; last=$now; sleep 0.1; done
      echo "$now" >"$out"
    }
    # Ended as a signal ends it: under a window manager, a window closed from outside may
    # leave SDL waiting for its unmapping for ever.
    close_it() { kill $k; wait $k; }
    bin=$1
  )sh" + steps + R"sh(
    [ -n "$wm" ] && kill $wm; kill $x
  )sh";
  return run_script(dir, script, {KOLVARI_BINARY, window_manager ? "wm" : "none", work_area});
}

bool have_x_tools() {
  return std::system(
             "command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v "
             "xprop >/dev/null && command -v xwininfo >/dev/null") == 0;
}

// The window opens at the largest whole multiple of 320 x 240 that fits the work area: with
// a window manager on a laptop's screen and on a desktop's, and without one, the work area
// set on the root window.
TEST(WindowOnX, OpensAtTheLargestMultipleOf320By240ThatFitsTheWorkArea) {
  if (!have_x_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xprop and xwininfo";
  const bool openbox = std::system("command -v openbox >/dev/null") == 0;
  const struct {
    const char* screen;
    bool window_manager;
    const char* work_area;
    const char* opens;
  } cases[] = {
      {"1366x768", true, "", "960x720"},
      {"1920x1080", true, "", "1280x960"},
      {"1920x1080", false, "0, 0, 1920, 900", "960x720"},
      {"1024x600", false, "", "640x480"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + (c.window_manager ? " with openbox" : " ") + c.work_area);
    if (c.window_manager && !openbox) continue;
    std::string dir = ::testing::TempDir() + "kolvari-fits-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    run_on_own_screen(dir, c.screen, c.window_manager, c.work_area, "opened size FOYER; close_it");
    EXPECT_EQ(read_file(dir + "/size"), std::string(c.opens) + "\n") << read_file(dir + "/err");
    EXPECT_EQ(read_file(dir + "/err"), "");
    std::filesystem::remove_all(dir);
  }
}

// A size the learner gives by resizing is kept in the settings and opened at the next run;
// on a screen it does not fit, the window fits the screen instead and the size stays kept.
TEST(WindowOnX, ASizeGivenByResizingIsKeptForTheNextRun) {
  if (!have_x_tools() || std::system("command -v openbox >/dev/null") != 0)
    GTEST_SKIP() << "needs Xvfb, xdotool, xprop, xwininfo and openbox";
  std::string dir = ::testing::TempDir() + "kolvari-kept-size-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  run_on_own_screen(dir, "1920x1080", true, "", R"sh(
    opened first FOYER
    timeout 60 xdotool windowsize --sync $w 1000 700
    for i in $(seq 600); do [ "$(inside)" = 1000x700 ] && break; sleep 0.1; done
    close_it
    cp config/kolvari/settings settings-after
    opened second FOYER; close_it
  )sh");
  EXPECT_EQ(read_file(dir + "/first"), "1280x960\n");
  EXPECT_NE(read_file(dir + "/settings-after").find("window-size=1000x700\n"), std::string::npos)
      << read_file(dir + "/settings-after");
  EXPECT_EQ(read_file(dir + "/second"), "1000x700\n") << read_file(dir + "/err");
  // Too tall for a laptop's screen: it opens as it would without one.
  std::filesystem::create_directories(dir + "/small/config/kolvari");
  std::ofstream(dir + "/small/config/kolvari/settings") << "window-size=1000x800\n";
  run_on_own_screen(dir + "/small", "1366x768", true, "", "opened size FOYER; close_it");
  EXPECT_EQ(read_file(dir + "/small/size"), "960x720\n");
  EXPECT_EQ(read_file(dir + "/small/config/kolvari/settings"), "window-size=1000x800\n");
  EXPECT_EQ(read_file(dir + "/err") + read_file(dir + "/small/err"), "");
  std::filesystem::remove_all(dir);
}

// The X server killed in the middle of a run, on an Xvfb of the test's own.
TEST(WindowOnX, LostDisplayEndsTheRunKeepingWhatWasSet) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v "
                  "stdbuf >/dev/null") != 0)
    GTEST_SKIP() << "needs Xvfb, xdotool and stdbuf";
  std::string dir = ::testing::TempDir() + "kolvari-lost-display-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  for (const char* renderer : {"software", "accelerated"}) {
    SCOPED_TRACE(renderer);
    std::filesystem::remove_all(dir + "/config");
    // QUIZWORD's speed up twice a second after the window is up, and the server gone once the
    // trace shows it set: written a line at a time to the standard output, for the script to
    // watch, for a minute at most.
    // What SDL holds on the dead connection is left to the end of the process, on purpose,
    // and the line buffering is put in before the sanitizer's library.
    const int status = run_script(dir, R"sh(
      rm -f display trace
      { Xvfb -displayfd 3 -screen 0 1280x1024x24 3>display 2>/dev/null & x=$!; }
      for i in $(seq 1200); do [ -s display ] && break; sleep 0.05; done
      export DISPLAY=:$(cat display)
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0 \
        XDG_CONFIG_HOME=$PWD/config SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        stdbuf -oL "$1" QUIZWORD --renderer "$2" --trace - --screen screen.png \
        --keys '1{ENTER}{WAIT 1}++' >trace 2>err & k=$!
      for i in $(seq 1200); do grep -q 'SPEED 2.5' trace && break; sleep 0.05; done
      kill $x; wait $k
    )sh",
                                  {KOLVARI_BINARY, renderer});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
        << "status " << status << ": " << read_file(dir + "/err");
    const std::string t = read_file(dir + "/trace");
    EXPECT_TRUE(t.ends_with(" end display-lost\n"))
        << t.substr(t.size() > 300 ? t.size() - 300 : 0);
    EXPECT_NE(t.find("SPEED 2.5"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(dir + "/screen.png"));
    EXPECT_EQ(read_png(dir + "/screen.png").width, screen::width) << "QUIZWORD's last picture";
    EXPECT_NE(read_file(dir + "/config/kolvari/settings").find("quizword-speed=2.5\n"),
              std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
