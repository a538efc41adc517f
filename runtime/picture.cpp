#include "runtime/picture.h"

#include <cmath>

#include "runtime/font.h"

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
  const auto& colours = standard_colours();
  const bool text = s.mode() == screen_mode::text;
  out.width = text ? screen::text_columns * 8 : screen::width;
  out.height = screen::height;
  out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
  std::uint32_t cursor_colour;
  if (text) {
    for (int r = 1; r <= screen::rows; ++r)
      for (int c = 1; c <= screen::text_columns; ++c) {
        const text_cell& cell = s.cell(r, c);
        const glyph_rows& g = glyph(cell.ch);
        const std::uint32_t fg = argb(colours[cell.fg & 15]), bg = argb(colours[cell.bg & 15]);
        std::uint32_t* p = &out.argb[static_cast<std::size_t>((r - 1) * 8) * out.width + (c - 1) * 8];
        for (int y = 0; y < 8; ++y, p += out.width)
          for (int x = 0; x < 8; ++x) p[x] = (g[y] >> (7 - x)) & 1 ? fg : bg;
      }
    out.surround = argb(colours[s.border() & 15]);
    cursor_colour = argb(colours[s.text_foreground() & 15]);
  } else {
    const auto palette = s.graphics_palette();
    std::uint32_t four[4];
    for (int i = 0; i < 4; ++i) four[i] = argb(colours[palette[i] & 15]);
    const auto& px = s.pixels();
    for (std::size_t i = 0; i < px.size(); ++i) out.argb[i] = four[px[i] & 3];
    out.surround = four[0];
    cursor_colour = four[3];
  }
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
  const int frame = outer.h / 20;
  placement p = four_by_three(outer.w - 2 * frame, outer.h - 2 * frame);
  p.x += outer.x + frame;
  p.y += outer.y + frame;
  return p;
}

}  // namespace kolvari
