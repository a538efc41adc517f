// The one entry point for a run: what it refuses before any program starts, and what it
// keeps for a front end that keeps at every hold.
#include "programs/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "programs/registry.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/png.h"
#include "tests/support/toggling.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;

// Counts what a run asks of its front end; the learner toggles comforts at given times.
class watching_frontend : public testing::toggling_frontend {
 public:
  int presents = 0, waits = 0, sounds = 0;
  void present(const screen&) override { ++presents; }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    ++waits;
    return headless_frontend::wait_until(deadline, keys, wake_on_key);
  }
  void sound(std::span<const note>) override { ++sounds; }
};

// Settings kept in memory, with every load and save remembered.
class memory_store : public settings_store {
 public:
  settings kept;
  frontend* clock = nullptr;
  int loads = 0;
  std::vector<settings> saves;
  std::vector<double> saved_at;
  settings load(std::string&) override {
    ++loads;
    return kept;
  }
  bool save(const settings&, const settings& s, std::string&) override {
    saves.push_back(s);
    if (clock) saved_at.push_back(clock->now());
    kept = s;
    return true;
  }
};

class RunPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kolvari-run-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

run_request handshow_request() {
  run_request r;
  r.program = "HANDSHOW";
  r.keys = parse_key_script("A{WAIT 2}B{WAIT 2}C");
  r.write_picture = &write_png;
  return r;
}

// Nothing of the run may happen when its record cannot be written: no screen, no wait, no
// sound, no settings read or kept, and no picture left behind.
TEST_F(RunPrograms, AnOutputThatCannotBeWrittenEndsTheRunBeforeAnyProgramStarts) {
  std::ofstream(dir / "file") << "x";
  struct output_case {
    const char* what;
    void (*set)(run_request&, const fs::path&);
  };
  const output_case cases[] = {
      {"trace in a missing folder",
       [](run_request& r, const fs::path& d) { r.trace_path = d / "missing" / "trace"; }},
      {"trace onto a folder", [](run_request& r, const fs::path& d) { r.trace_path = d; }},
      {"shots into a file", [](run_request& r, const fs::path& d) { r.shots_dir = d / "file"; }},
      {"shots below a file", [](run_request& r, const fs::path& d) { r.shots_dir = d / "file" / "shots"; }},
      {"pictures with no writer",
       [](run_request& r, const fs::path& d) {
         r.screen_path = d / "end.png";
         r.write_picture = nullptr;
       }},
  };
  for (const output_case& c : cases) {
    watching_frontend front;
    memory_store store;
    store.kept.comfort.slow = true;
    run_request r = handshow_request();
    r.store = &store;
    r.screen_path = dir / "end.png";
    c.set(r, dir);
    const run_result result = run_programs(front, std::move(r));
    EXPECT_EQ(result.status, output_status) << c.what;
    EXPECT_EQ(result.reason, "output-failed") << c.what;
    EXPECT_EQ(result.output_failure.rfind("cannot write ", 0), 0u) << c.what << ": " << result.output_failure;
    EXPECT_EQ(front.presents + front.waits + front.sounds, 0) << c.what;
    EXPECT_EQ(store.loads, 0) << c.what;
    EXPECT_TRUE(store.saves.empty()) << c.what;
    EXPECT_FALSE(fs::exists(dir / "end.png")) << c.what;
  }
}

TEST_F(RunPrograms, AProgramTheRegistryDoesNotHaveStartsNothing) {
  watching_frontend front;
  run_request r = handshow_request();
  r.program = "CURTAIN9";
  r.trace_path = dir / "trace";
  const run_result result = run_programs(front, std::move(r));
  EXPECT_EQ(result.status, usage_status);
  ASSERT_EQ(result.notices.size(), 1u);
  EXPECT_NE(result.notices[0].find("CURTAIN9"), std::string::npos) << result.notices[0];
  EXPECT_NE(result.notices[0].find("QUIZWORD"), std::string::npos) << result.notices[0];
  EXPECT_EQ(front.presents + front.waits, 0);
  EXPECT_FALSE(fs::exists(dir / "trace"));

  EXPECT_EQ(program_name_problem("Foyer"), "");
}

// One answer for every asker, the command line, the page's URL, a teacher's lesson's name and
// its return: case ignored, and "Your lessons" a program of the suite whether or not it lists any.
TEST(SuiteHas, ANameOneWayForEveryAsker) {
  std::vector<lesson_source> own = {{"scenery.toml",
                                     "format = 1\nname = \"SCENERY\"\n"
                                     "legend_lines = [{ row = 1, column = 1, text = \"1=FLAT\" }]\n"
                                     "[[signs]]\nword = \"FLAT\"\nsteps = ['head']\n"}};
  const lesson_library library(own);
  ASSERT_EQ(library.teachers().lessons().size(), 1u) << library.teachers().notices().front();
  struct name_case {
    const char* name;
    bool has, with_library;
  };
  const name_case cases[] = {
      {"HANDSHOW", true, true},     {"handshow", true, true},     {"HANDSHOW ", false, false},
      {"YOUR-LESSONS", true, true}, {"your-lessons", true, true}, {"SCENERY", false, true},
      {"scenery", false, true},     {"CURTAIN9", false, false},   {"", false, false},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(suite_has(c.name), c.has) << c.name;
    EXPECT_EQ(suite_has(c.name, &library), c.with_library) << c.name;
    EXPECT_EQ(program_name_problem(c.name).empty(), c.has) << c.name;
    EXPECT_EQ(name_refusal(upper_case(c.name)).empty(), !c.has) << c.name;
  }
}

// A page rarely sees a run end: what the learner changes is kept at the next hold, and a
// comfort the URL asked for alone is not kept even when something else is.
TEST_F(RunPrograms, KeptAtEveryHoldIsWhatTheLearnerChanged) {
  struct hold_case {
    const char* what;
    comforts asked;
    std::vector<std::pair<double, comforts>> flips;
    std::vector<comforts> saved;  // the comforts of each save, in order
  };
  const std::vector<hold_case> cases = {
      {"nothing changed", {true, true}, {}, {}},
      {"toggled on", {}, {{1, {true, false}}}, {{true, false}}},
      {"toggled on and back", {}, {{1, {true, false}}, {2.5, {true, false}}}, {{true, false}, {false, false}}},
      {"asked slow, toggled left", {false, true}, {{1, {true, false}}}, {{true, false}}},
      {"asked slow, turned it off", {false, true}, {{1, {false, true}}}, {}},
  };
  for (const hold_case& c : cases) {
    watching_frontend front;
    front.flips = c.flips;
    memory_store store;
    store.clock = &front;
    run_request r = handshow_request();
    r.program = "CURTAIN1";
    r.mode = 3;
    r.keys = parse_key_script("1{WAIT 20}2{WAIT 20}{ESC}");
    r.asked = c.asked;
    r.store = &store;
    r.keep_at_every_hold = true;
    int holds = 0;
    r.on_hold = [&holds](services&) { ++holds; };
    const run_result result = run_programs(front, std::move(r));
    EXPECT_GT(holds, 0) << c.what;
    for (const double t : store.saved_at) EXPECT_LT(t, result.seconds) << c.what << ": kept at the end only";
    std::vector<comforts> saved;
    for (const settings& s : store.saves) saved.push_back(s.comfort);
    EXPECT_EQ(saved, c.saved) << c.what;
  }
}

// A front end nobody watches, on a virtual clock, that keeps a copy of every screen shown.
class recording_frontend final : public frontend {
 public:
  std::vector<screen> shown;
  double now() override { return t_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen& s) override { shown.push_back(s); }
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    if (deadline > 30) return run_end{"time-limit", 3};
    t_ = std::max(t_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

 private:
  double t_ = 0;
};

bool same_screen(const screen& a, const screen& b) {
  if (a.mode() != b.mode()) return false;
  for (int r = 1; r <= screen::rows; ++r)
    if (a.row_text(r) != b.row_text(r)) return false;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// F1 shows the keys and what the program does wherever a program reads a key, also when it
// was typed in the middle of a sign; F1 or Esc leaves it, and the screen is as it was.
TEST(KeysHelp, F1ShowsTheKeysAndLeavingItShowsTheScreenAsItWas) {
  struct help_case {
    const char* program;
    float mode;
    const char* keys;  // help asked for, and left once it is shown
    const char* says;  // on the help's screen
  };
  const help_case cases[] = {
      {"FOYER", 0, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "main menu"},
      {"HANDSHOW", 0, "{WAIT 3}{F1}{WAIT 8}{ESC}{WAIT 1}", "the hand of any letter"},
      {"HANDSHOW", 0, "J{WAIT 0.5}{F1}{WAIT 3}{F1}{WAIT 1}", "the hand of any letter"},  // J moving
      {"WORDHAND", 0, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "fingerspells"},
      {"CURTAIN1", 3, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "the signs of produce"},
      {"CURTAIN1", 3, "3{WAIT 0.5}{F1}{WAIT 5}{F1}{WAIT 1}", "the signs of produce"},  // mid-sign
      {"CURTAIN1", 2, "{WAIT 2}{F1}{WAIT 8}{F1}{WAIT 1}", "the signs of produce"},  // a question
      {"QUIZABC", 2, "{WAIT 2}{F1}{WAIT 8}{F1}{WAIT 1}", "manual alphabet"},
      {"ANNEX", 0, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "more choices"},
      {"QUIZWORD", 3, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "reading fingerspelling"},
      {"REVIEW", 0, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "what your progress says"},
      {"PROGRESS", 0, "{WAIT 3}{F1}{WAIT 8}{F1}{WAIT 1}", "what you have learned"},
  };
  for (const help_case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.keys);
    recording_frontend front;
    run_request r;
    r.program = c.program;
    r.mode = c.mode;
    r.keys = parse_key_script(c.keys);
    const run_result ran = run_programs(front, std::move(r));
    EXPECT_EQ(ran.seconds, front.now()) << "the run ends on the front end's clock, help and all";
    auto is_help = [](const screen& s) { return s.row_text(2).find("HELP: ") != std::string::npos; };
    const auto first = std::find_if(front.shown.begin(), front.shown.end(), is_help);
    ASSERT_NE(first, front.shown.end()) << "help was shown";
    ASSERT_NE(first, front.shown.begin());
    std::string all;
    for (int row = 1; row <= screen::rows; ++row) all += first->row_text(row) + "\n";
    for (const char* k : {"F1", "F2", "F3", "Esc"}) EXPECT_NE(all.find(k), std::string::npos) << k;
    std::string lower = all;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find(c.says), std::string::npos) << all;
    const auto after = std::find_if_not(first, front.shown.end(), is_help);
    ASSERT_NE(after, front.shown.end()) << "help was left";
    EXPECT_TRUE(same_screen(*std::prev(first), *after)) << "the screen after help is the one before it";
  }
}

// While help stands, the program's clock stands still: what it measures leaves help out.
TEST(KeysHelp, TheProgramsClockStandsStillWhileHelpStands) {
  recording_frontend front;
  services rt(front, nullptr, key_source(parse_key_script("{WAIT 1}{F1}{WAIT 5}{ESC}{WAIT 1}x")));
  const double clock_before = rt.clock_seconds();
  key_text k;
  while ((k = rt.poll_key()).empty()) {
  }
  EXPECT_EQ(k, "x");
  EXPECT_NEAR(front.now(), 7, 0.02);
  EXPECT_NEAR(rt.now(), 2, 0.02) << "five seconds of help left out";
  EXPECT_NEAR(rt.clock_seconds() - clock_before, 2, 0.02);
}

}  // namespace
}  // namespace kolvari
