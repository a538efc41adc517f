#pragma once
// The window front end (SDL2): the screen at 4:3 with sharp scaling, keys from the keyboard,
// tones as square waves, real time.
#include <memory>
#include <string>
#include <string_view>

#include "runtime/frontend.h"

namespace kolvari {

struct window_options {
  bool fullscreen = false;
  bool mute = false;
  // Seconds since midnight at which the clock starts; below 0 for the local time of day.
  double start_clock = -1;
};

// The front end, or nullptr with `error` set to one line when there is no display.
// Offscreen and dummy video drivers are used only when SDL_VIDEODRIVER asks for them.
// Only one window can be open at a time.
std::unique_ptr<frontend> open_window(const window_options& options, std::string& error);

// Closes the open window as the user would, so the run ends with "window-closed". Safe from
// any thread while the window is open.
void request_window_close();

// For tests, as the keyboard would while the window is open: a key pressed by its SDL name
// ("Return", "F1", "Keypad 8", "C"), and text typed (UTF-8, up to 31 bytes).
struct held_keys {
  bool alt = false, ctrl = false, num_lock = false;
};
void press_window_key(std::string_view name, held_keys held = {});
void type_window_text(std::string_view text);
// The open window's title, safe from any thread.
std::string window_title();

}  // namespace kolvari
