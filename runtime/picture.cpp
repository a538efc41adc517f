/*
 * Colours a screen's indexed pixels as ARGB, draws the text cursor over them, and works out where
 * a 4:3 picture sits in an output. paint gets pixels and palette from screen_image and adds the
 * surround and cursor itself, while screen_area applies four_by_three twice, to the output and
 * again inside the frame.
 */
#include "runtime/picture.h"

#include <cmath>

#include "runtime/pixels.h"

namespace kolvari {

namespace {

std::uint32_t argb(rgb c) {
  return 0xff000000u | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// The underline of a hardware text cursor: the two bottom scan lines of the cell.
constexpr int cursor_first_line = 6;

}  // namespace

void paint(const screen& s, picture& out) {
  const indexed_image image = screen_image(s);
  std::uint32_t colours[16] = {};
  for (std::size_t i = 0; i < image.palette.size() && i < 16; ++i) colours[i] = argb(image.palette[i]);
  out.width = image.width;
  out.height = image.height;
  out.argb.resize(image.index.size());
  for (std::size_t i = 0; i < image.index.size(); ++i) out.argb[i] = colours[image.index[i] & 15];
  const auto& standard = standard_colours();
  const bool text = s.mode() == screen_mode::text;
  out.surround = text ? argb(standard[s.border() & 15]) : colours[0];
  // Colour 3 is the one graphics characters are drawn in, so the cursor matches them.
  const std::uint32_t cursor_colour = text ? argb(standard[s.text_foreground() & 15]) : colours[3];
  if (!s.cursor_shown()) return;
  int row = s.row(), column = s.column();
  // After the last column the next character goes to the next row, and so does the cursor.
  if (s.wrap_pending() && row < screen::rows) ++row, column = 1;
  for (int y = cursor_first_line; y < 8; ++y) {
    std::uint32_t* p = &out.argb[static_cast<std::size_t>((row - 1) * 8 + y) * out.width + (column - 1) * 8];
    for (int x = 0; x < 8; ++x) p[x] = cursor_colour;
  }
}

placement four_by_three(int width, int height) {
  placement p;
  if (width <= 0 || height <= 0) return p;
  // Cross-multiplied to compare the ratios without division. 1920 x 1080 gives 5760 >= 4320, so
  // the height limits: 1440 x 1080 at x = 240.
  if (static_cast<long>(width) * 3 >= static_cast<long>(height) * 4) {
    p.h = height;
    p.w = static_cast<int>(std::lround(height * 4.0 / 3.0));
    if (p.w > width) p.w = width;
  } else {
    p.w = width;
    p.h = static_cast<int>(std::lround(width * 3.0 / 4.0));
    if (p.h > height) p.h = height;
  }
  p.x = (width - p.w) / 2;
  p.y = (height - p.h) / 2;
  return p;
}

placement screen_area(int width, int height) {
  const placement outer = four_by_three(width, height);
  // For 1920 x 1080 the frame is 1080 / 20 = 54, leaving 1332 x 972; the 4:3 fit in that is 1296 x
  // 972, placed at 312, 54.
  const int frame = outer.h / 20;
  placement p = four_by_three(outer.w - 2 * frame, outer.h - 2 * frame);
  p.x += outer.x + frame;
  p.y += outer.y + frame;
  return p;
}

}  // namespace kolvari
