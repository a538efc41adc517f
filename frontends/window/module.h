#pragma once
// The window front end as a module of its own (libkolvari-window.so), loaded only when a
// window opens, so that a run without one never maps SDL or Xlib.
#include <csignal>
#include <string>

#include "runtime/frontend.h"
#include "frontends/window/window.h"

namespace kolvari {

// The module's one exported symbol: open_window's front end, or nullptr with `error` set.
// The caller owns what it returns. `stop_note` is the program's stop_signal_note(), so
// that a signal the program catches ends the window's waits too.
// The program carries a libstdc++ and an unwinder of its own, the module uses the shared
// ones: across this entry and the front end's calls no exception may pass (neither side
// could catch it whole), and what one side allocates the other may free only because both
// operator new and delete are malloc and free underneath.
using open_window_entry = frontend* (*)(const window_options* options, std::string* error,
                                        volatile std::sig_atomic_t* stop_note) noexcept;
inline constexpr char window_module_name[] = "libkolvari-window.so";
inline constexpr char window_module_entry[] = "kolvari_open_window";

}  // namespace kolvari
