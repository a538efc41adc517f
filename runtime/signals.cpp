#include "runtime/signals.h"

#include <signal.h>

namespace kolvari {

namespace {
// A signal handler can reach nothing else: this flag is the one piece of state the process
// shares with it.
volatile sig_atomic_t own_note = 0;
volatile sig_atomic_t* caught = &own_note;

extern "C" void on_stop_signal(int sig) {
  *caught = sig;
}
}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: an open or write that blocks (a FIFO nobody reads, a full pipe) returns
  // EINTR, and the caller asks stop_signal_end() instead of waiting on.
  sa.sa_flags = SA_RESETHAND;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

std::optional<run_end> stop_signal_end() {
  const int sig = *caught;
  if (sig == 0) return std::nullopt;
  return run_end{"signal", 128 + sig};
}

volatile sig_atomic_t* stop_signal_note() {
  return caught;
}

void read_stop_signals_from(volatile sig_atomic_t* note) {
  caught = note;
}

}  // namespace kolvari
