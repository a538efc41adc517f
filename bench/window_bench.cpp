// How the window does on an X display (run it through bench/window.sh, under Xvfb): the first
// frame after start, a key in HANDSHOW to the picture that answers it, the CPU and memory while
// a sign moves (HEARTS's ANGRY again and again), and the pace of ANGRY's circle against the
// same sign on the virtual clock, for one renderer choice.
// usage: window_bench [auto|software|accelerated]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/app.h"
#include "frontends/headless/headless.h"
#include "frontends/window/window.h"

namespace {

using namespace kolvari;
using clock_type = std::chrono::steady_clock;

double since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The window with the time each present was done, ending the run once `stop` says so.
class timed_window final : public frontend {
 public:
  timed_window(frontend& inner, clock_type::time_point t0) : inner_(inner), t0_(t0) {}
  std::vector<double> presents;  // seconds since t0, when each was shown
  std::atomic<bool> stop{false};

  double now() override { return inner_.now(); }
  double start_clock() const override { return inner_.start_clock(); }
  double frame_period() const override { return inner_.frame_period(); }
  void present(const screen& s) override {
    inner_.present(s);
    std::lock_guard lock(m_);
    presents.push_back(since(t0_));
  }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    if (stop) return run_end{"window-closed", 0};
    // Short slices, so that `stop` is seen; events still wake a slice at once.
    return inner_.wait_until(std::min(deadline, now() + 0.05), keys, wake_on_key);
  }
  void sound(std::span<const note> notes) override { inner_.sound(notes); }
  bool live_keyboard() const override { return true; }
  std::vector<double> taken() {
    std::lock_guard lock(m_);
    return presents;
  }

 private:
  frontend& inner_;
  clock_type::time_point t0_;
  std::mutex m_;
};

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long rss_kb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void run(frontend& f, const char* program, float mode, const std::string& keys,
         const std::string& trace = {}) {
  run_options o;
  o.program = program;
  o.mode = mode;
  o.keys = keys;
  o.trace_path = trace;
  run_suite(o, f);
}

// From the first draw of a trace to its last: how long the sign took.
double drawing_span(const std::string& path) {
  std::ifstream in(path);
  double first = -1, last = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" draw ") == std::string::npos) continue;
    const double t = std::stod(line);
    if (first < 0) first = t;
    last = t;
  }
  return last - first;
}

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = clock_type::now();
  const std::string choice = argc > 1 ? argv[1] : "auto";
  window_options w;
  w.renderer = choice == "software"      ? renderer_choice::software
               : choice == "accelerated" ? renderer_choice::accelerated
                                         : renderer_choice::automatic;
  std::string error;
  auto front = open_window(w, error);
  if (!front) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    return 2;
  }
  timed_window timed(*front, t0);

  // The first frame: FOYER's title, ended as soon as it is shown.
  {
    std::thread ender([&] {
      while (timed.taken().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      timed.stop = true;
    });
    run(timed, "FOYER", 0, "");
    ender.join();
  }
  const double first_frame = timed.taken().front();
  timed.stop = false;

  // Keys in HANDSHOW, typed through the X server.
  std::vector<double> latencies;
  {
    char focus[128];
    std::snprintf(focus, sizeof focus, "xdotool search --sync --pid %d windowfocus >/dev/null 2>&1",
                  static_cast<int>(getpid()));
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (std::system(focus) != 0)
        std::fprintf(stderr, "window_bench: xdotool could not focus the window\n");
      for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h", "k", "l"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::size_t shown = timed.taken().size();
        const double sent = since(t0);
        if (std::system((std::string("xdotool key ") + key).c_str()) != 0) break;
        for (int i = 0; i < 500 && timed.taken().size() == shown; ++i)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto p = timed.taken();
        if (p.size() > shown) latencies.push_back(p[shown] - sent);
      }
      timed.stop = true;
    });
    run(timed, "HANDSHOW", 3, "");
    typist.join();
  }
  timed.stop = false;

  // A sign that moves: ANGRY, shown again and again.
  double cpu = 0, span = 0;
  {
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += "2{WAIT 1.3}";
    std::thread ender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      const double c0 = cpu_seconds(), w0 = since(t0);
      std::this_thread::sleep_for(std::chrono::milliseconds(8000));
      cpu = cpu_seconds() - c0;
      span = since(t0) - w0;
      timed.stop = true;
    });
    run(timed, "HEARTS", 3, keys);
    ender.join();
  }
  // ANGRY once, its holds and pauses as the virtual clock keeps them, then in the window.
  double paced = 0, exact = 0;
  {
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("window_bench_pace_" + std::to_string(getpid()) + ".txt"))
                                  .string();
    headless_frontend headless;
    run(headless, "HEARTS", 3, "2", trace);
    exact = drawing_span(trace);
    timed.stop = false;
    std::thread ender([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(exact + 2));
      timed.stop = true;
    });
    run(timed, "HEARTS", 3, "2", trace);
    ender.join();
    paced = drawing_span(trace);
    std::remove(trace.c_str());
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::sort(latencies.begin(), latencies.end());
  const double frame = front->frame_period();
  std::printf(
      "renderer %-11s (%s): first frame %.1f ms; key to present median %.1f ms, worst %.1f ms "
      "(%zu keys, frame %.1f ms); CPU while ANGRY moves %.2f%% of a core; memory %.1f MB "
      "(peak %.1f MB)\n",
      choice.c_str(), window_renderer_name().c_str(), first_frame * 1000,
      latencies.empty() ? -1.0 : latencies[latencies.size() / 2] * 1000,
      latencies.empty() ? -1.0 : latencies.back() * 1000, latencies.size(), frame * 1000,
      span > 0 ? 100 * cpu / span : -1.0, static_cast<double>(rss_kb()) / 1024,
      static_cast<double>(u.ru_maxrss) / 1024);
  std::printf(
      "renderer %-11s: ANGRY took %.4f s in the window against %.4f s on the virtual clock "
      "(%+.2f%%)\n",
      choice.c_str(), paced, exact, exact > 0 ? 100 * (paced / exact - 1) : 0.0);
  return 0;
}
