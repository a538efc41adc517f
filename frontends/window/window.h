#pragma once
// The window front end (SDL2): the screen at 4:3 with sharp scaling, keys from the keyboard,
// tones as square waves, real time.
#include <memory>
#include <string>

#include "runtime/frontend.h"

namespace kolvari {

// Which of SDL's renderers draws the window. `automatic` takes the accelerated one unless
// that turns out to be drawn in software itself (as OpenGL on llvmpipe), which costs several
// times the CPU and memory of SDL's own software renderer. `accelerated` takes it all the
// same, and says so on stderr.
enum class renderer_choice { automatic, software, accelerated };

struct window_options {
  bool fullscreen = false;
  bool mute = false;
  // Whole factors only instead of sharp scaling to the window's size.
  bool integer_scale = false;
  renderer_choice renderer = renderer_choice::automatic;
  // Seconds since midnight at which the clock starts; below 0 for the local time of day.
  double start_clock = -1;
  // The size the learner gave the window last, to open at where it fits; 0 for none.
  int width = 0, height = 0;
};

// The front end, or nullptr with `error` set to one line when there is no display.
// Offscreen and dummy video drivers are used only when SDL_VIDEODRIVER asks for them.
// It opens at the size given where it fits the work area the window manager reports (the
// screen where none is reported), else at the largest whole multiple of 320 x 240 that fits,
// 640 x 480 at least. Only one window can be open at a time. A display lost under the run (the X
// server gone) ends it as a closed window does, with the reason "display-lost" and status 2.
std::unique_ptr<frontend> open_window(const window_options& options, std::string& error);

// The renderer the open window draws with, as SDL names it ("software", "opengl", ...).
std::string window_renderer_name();

}  // namespace kolvari
