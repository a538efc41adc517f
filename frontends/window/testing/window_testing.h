#pragma once
// For tests and benches only: what a person would do at the open window, and what it shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/window.h"

namespace kolvari {

// Closes the open window as the user would, so the run ends with "window-closed". Safe from
// any thread while the window is open.
void request_window_close();

// As the keyboard would while the window is open: a key pressed by its SDL name ("Return",
// "F1", "Keypad 8", "C"), and text typed (UTF-8, up to 31 bytes). A held key repeats with
// `repeat` set, and its text follows it.
struct held_keys {
  bool alt = false, ctrl = false, num_lock = false, repeat = false;
};
void press_window_key(std::string_view name, held_keys held = {});
void type_window_text(std::string_view text);
// The open window's title, safe from any thread.
std::string window_title();

// The window's pixels (0xAARRGGBB, row by row) as the last present left them, on the
// window's thread. A renderer's are kept from `keep_rendered_pixels(true)` on.
struct window_pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};
void keep_rendered_pixels(bool on);
bool read_window_pixels(window_pixels& out);

}  // namespace kolvari
