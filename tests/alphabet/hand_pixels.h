#pragma once
// What a test sees of a hand on the graphics screen.
#include <set>
#include <utility>

#include "frontends/headless/png.h"
#include "runtime/screen.h"

namespace kolvari::testing {

using pixel_set = std::set<std::pair<int, int>>;

// The letter is printed at row 20, from y = 152 down; every hand stands above it.
inline constexpr int first_text_y = 152;

// The white pixels above the printed letter, moved by (dx, dy).
inline pixel_set hand_pixels(const screen& s, int dx = 0, int dy = 0) {
  pixel_set out;
  for (int y = 0; y < first_text_y; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (s.pixel(x, y) == 3) out.insert({x + dx, y + dy});
  return out;
}

inline pixel_set hand_pixels(const indexed_image& image) {
  pixel_set out;
  for (int y = 0; y < first_text_y && y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.index[static_cast<std::size_t>(y * image.width + x)] == 3) out.insert({x, y});
  return out;
}

}  // namespace kolvari::testing
