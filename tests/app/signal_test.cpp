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

#include <sys/stat.h>

#include "frontends/headless/png.h"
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

// The state letter of /proc/PID/stat: a headless run never sleeps, so 'S' is a blocked call.
char state_of(pid_t pid) {
  const std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
  const auto paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// Signalled once it catches SIGTERM and sleeps in a call that cannot go on.
void terminate_when_blocked(const testing::child& run) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(catches(run.pid(), SIGTERM) && state_of(run.pid()) == 'S') &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.signal(SIGTERM);
}

// Sends `sig` once the run catches it and has had time to reach its long wait.
void signal_once_caught(const testing::child& run, int sig) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!catches(run.pid(), sig) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.signal(sig);
}

// Output that blocks for ever (a FIFO nobody opens, a pipe nobody reads) does not keep the
// first stop signal from ending the run.
TEST(Signals, EndARunWhoseOutputBlocks) {
  const temp_folder dir;
  const std::string fifo = dir.file("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    testing::child run({"HANDSHOW", "--headless", "--trace", fifo});
    terminate_when_blocked(run);
    const auto r = run.wait(20);
    EXPECT_EQ(r.status, 128 + SIGTERM) << "opening a FIFO with no reader: " << r.err;
  }
  {
    // Far more trace than a pipe holds, into one that is never read.
    std::string keys;
    for (int pass = 0; pass < 3; ++pass)
      for (char k = '1'; k <= '8'; ++k) keys += std::string(1, k) + "{WAIT 30}";
    testing::child run({"HEARTS", "--headless", "--keys", keys + "{ESC}{ESC}", "--trace", "-"}, KOLVARI_BINARY,
                       false);
    terminate_when_blocked(run);
    const auto r = run.wait(20);
    EXPECT_EQ(r.status, 128 + SIGTERM) << "writing to a full pipe: " << r.err;
  }
}

TEST(Signals, EndTheRunWithAWholeTraceAndTheScreen) {
  struct c {
    bool window;
    int sig;
  };
  const std::vector<c> cases = {{false, SIGTERM}, {false, SIGINT}, {false, SIGHUP},
                                {true, SIGTERM},  {true, SIGINT},  {true, SIGHUP}};
  const temp_folder dir;
  // The window on SDL's invisible driver, for the child only.
  const char* old_driver = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = old_driver ? old_driver : "";
  for (const c& t : cases) {
    const std::string what = std::string(t.window ? "window" : "headless") + " signal " + std::to_string(t.sig);
    const std::string trace = dir.file("trace.txt"), shot = dir.file("screen.png");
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

// A screen that cannot be written is a failed output whatever else ended the run: a stop
// signal does not hide it behind 128 + the signal. The trace still ends as the signal ended it.
TEST(Signals, AScreenThatCannotBeWrittenAfterAStopEndsWithStatus73) {
  const temp_folder dir;
  std::ofstream(dir.file("plain-file")) << "x";
  struct c {
    const char* what;
    std::string screen;
    int sig;
  };
  const std::vector<c> cases = {
      {"into a missing folder", dir.file("missing/screen.png"), SIGTERM},
      {"onto a folder", dir.path(), SIGINT},
      {"below a plain file", dir.file("plain-file/screen.png"), SIGHUP},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.what);
    const std::string trace = dir.file("trace.txt");
    std::remove(trace.c_str());
    testing::child run({"HANDSHOW", "--headless", "--keys", "{WAIT 10000000}{ESC}", "--trace",
                        trace, "--screen", t.screen, "--max-seconds", "20000000"});
    signal_once_caught(run, t.sig);
    const auto r = run.wait(20);
    EXPECT_EQ(r.status, 73) << r.err;
    EXPECT_EQ(r.err.rfind("kolvari: cannot write " + t.screen + ": ", 0), 0u) << r.err;
    const std::string text = read_all(trace);
    EXPECT_TRUE(text.ends_with(" end signal\n")) << text;
  }
}

}  // namespace
}  // namespace kolvari
