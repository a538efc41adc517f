#pragma once
// What the window shows of a screen, worked out without SDL: the screen's pixels in colour
// with the text cursor, the colour around them, and where they go on a 4:3 picture.
#include <cstdint>
#include <vector>

#include "runtime/screen.h"

namespace kolvari {

struct picture {
  int width = 0, height = 0;          // 640 x 200 for text, 320 x 200 for graphics
  std::vector<std::uint32_t> argb;    // row by row, 0xAARRGGBB
  std::uint32_t surround = 0;         // the border colour, or the graphics background
};

void paint(const screen& s, picture& out);

struct placement {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle centred in an output of `width` x `height` pixels.
placement four_by_three(int width, int height);

// Where the screen goes: the 4:3 rectangle with a frame of the surrounding colour, a
// twentieth of its height on each side, as a monitor shows its border around the picture.
placement screen_area(int width, int height);

}  // namespace kolvari
