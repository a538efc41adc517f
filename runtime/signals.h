#pragma once
// SIGINT, SIGTERM and SIGHUP end a run at its next wait, like a time limit, so that the trace
// gets its end line and the screen its PNG; the run then exits with 128 + the signal.
#include <csignal>
#include <optional>

#include "runtime/frontend.h"

namespace kolvari {

// From now on the three signals are caught; a second one ends the process as usual, for a run
// that no longer waits.
void catch_stop_signals();

// How the run ends when one of them came, else nothing. Safe to ask at every wait, and where
// a call returns EINTR.
std::optional<run_end> stop_signal_end();

// Where the caught signal is noted. A module with a core of its own (the window's) reads the
// program's note instead of its own, which no handler ever sets.
volatile std::sig_atomic_t* stop_signal_note();
void read_stop_signals_from(volatile std::sig_atomic_t* note);

}  // namespace kolvari
