// The one entry point for a run: what it refuses before any program starts, and what it
// keeps for a front end that keeps at every hold.
#include "programs/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/headless/headless.h"
#include "runtime/headless/png.h"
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

  EXPECT_TRUE(known_program("handshow"));
  EXPECT_FALSE(known_program("HANDSHOW "));
  EXPECT_EQ(program_name_problem("Foyer"), "");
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

}  // namespace
}  // namespace kolvari
