// A run stopped by SIGINT, SIGTERM or SIGHUP ends at its next wait: the trace whole with an
// `end signal` line, the screen PNG written, status 128 + the signal; headless and in the
// window alike.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/headless/png.h"
#include "tests/support/env.h"
#include "tests/support/process.h"

namespace kolvari {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the process has a handler for `sig`, from the mask of caught signals in its status.
bool catches(pid_t pid, int sig) {
  std::istringstream status(read_all("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

TEST(Signals, EndTheRunWithAWholeTraceAndTheScreen) {
  struct c {
    bool window;
    int sig;
  };
  const std::vector<c> cases = {{false, SIGTERM}, {false, SIGINT}, {false, SIGHUP},
                                {true, SIGTERM},  {true, SIGINT},  {true, SIGHUP}};
  // The window on SDL's invisible driver, for the child only.
  const char* old_driver = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = old_driver ? old_driver : "";
  for (const c& t : cases) {
    const std::string what = std::string(t.window ? "window" : "headless") + " signal " + std::to_string(t.sig);
    const std::string trace = temp_path("signal-trace.txt"), shot = temp_path("signal-screen.png");
    std::remove(trace.c_str());
    std::remove(shot.c_str());
    // HANDSHOW polls for a key that comes only after a day: a run that would take long.
    std::vector<std::string> args = {"HANDSHOW", "--keys", "{WAIT 10000000}{ESC}", "--trace", trace,
                                     "--screen", shot, "--max-seconds", "20000000"};
    if (t.window) {
      setenv("SDL_VIDEODRIVER", old_driver ? old_driver : "offscreen", 1);
      args.push_back("--mute");
    } else {
      args.push_back("--headless");
    }
    testing::child run(args);
    // Signalled once it catches the signal and has had time to reach its long wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!catches(run.pid(), t.sig) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.signal(t.sig);
    const auto r = run.wait(20);
    EXPECT_EQ(r.status, 128 + t.sig) << what << ": " << r.err;
    const std::string text = read_all(trace);
    ASSERT_FALSE(text.empty()) << what;
    EXPECT_EQ(text.back(), '\n') << what << ": the trace is cut";
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line)) {
      // Every line whole: `<t> <event>`, the time with its three decimals.
      const auto space = line.find(' ');
      EXPECT_TRUE(space != std::string::npos && space >= 5 && line[space - 4] == '.') << what << ": " << line;
      last = line;
    }
    EXPECT_EQ(last.substr(last.find(' ') + 1), "end signal") << what;
    const indexed_image img = read_png(shot);
    EXPECT_EQ(img.width, 320) << what << ": no screen PNG";
  }
  if (old_driver) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace kolvari
