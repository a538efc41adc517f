#include "runtime/pixels.h"

#include <algorithm>
#include <cstring>

#include "runtime/font.h"

namespace kolvari {

indexed_image screen_image(const screen& s) {
  indexed_image img;
  const auto& colours = standard_colours();
  if (s.mode() == screen_mode::graphics) {
    img.width = screen::width;
    img.height = screen::height;
    img.index.assign(s.pixels().begin(), s.pixels().end());
    for (std::uint8_t c : s.graphics_palette()) img.palette.push_back(colours[c]);
    return img;
  }
  img.width = screen::text_columns * 8;
  img.height = screen::rows * 8;
  img.index.resize(static_cast<std::size_t>(img.width) * img.height);
  img.palette.assign(colours.begin(), colours.end());
  for (int r = 1; r <= screen::rows; ++r)
    for (int c = 1; c <= screen::text_columns; ++c) {
      const text_cell& cell = s.cell(r, c);
      const glyph_rows& g = glyph(cell.ch);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          img.index[((r - 1) * 8 + y) * img.width + (c - 1) * 8 + x] =
              (g[y] >> (7 - x)) & 1 ? cell.fg : cell.bg;
    }
  return img;
}

image_area changed_area(const indexed_image& shown, const indexed_image& now) {
  const image_area all{0, 0, now.width, now.height};
  if (shown.width != now.width || shown.height != now.height ||
      shown.index.size() != now.index.size())
    return all;
  for (std::size_t i = 0; i < now.palette.size(); ++i)
    if (i >= shown.palette.size() || shown.palette[i].r != now.palette[i].r ||
        shown.palette[i].g != now.palette[i].g || shown.palette[i].b != now.palette[i].b)
      return all;
  const auto w = static_cast<std::size_t>(now.width);
  const auto row_differs = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * w;
    return std::memcmp(shown.index.data() + at, now.index.data() + at, w) != 0;
  };
  // Whole rows first: memcmp is far quicker than a pixel at a time.
  int y0 = 0, y1 = now.height - 1;
  while (y0 < now.height && !row_differs(y0)) ++y0;
  if (y0 == now.height) return {};
  while (!row_differs(y1)) --y1;
  int x0 = now.width, x1 = -1;
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* a = shown.index.data() + static_cast<std::size_t>(y) * w;
    const std::uint8_t* b = now.index.data() + static_cast<std::size_t>(y) * w;
    int x = 0;
    while (x < x0 && a[x] == b[x]) ++x;
    x0 = std::min(x0, x);
    int r = now.width - 1;
    while (r > x1 && a[r] == b[r]) --r;
    x1 = std::max(x1, r);
  }
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

screen_surround surround_of(const screen& s) {
  const auto& colours = standard_colours();
  const bool text = s.mode() == screen_mode::text;
  screen_surround out;
  out.frame = text ? colours[s.border() & 15] : colours[s.graphics_palette()[0] & 15];
  out.cursor.colour = text ? colours[s.text_foreground() & 15] : colours[s.graphics_palette()[3] & 15];
  if (!s.cursor_shown()) return out;
  out.cursor.shown = true;
  out.cursor.row = s.row();
  out.cursor.column = s.column();
  // After the last column the next character goes to the next row, and so does the cursor.
  if (s.wrap_pending() && out.cursor.row < screen::rows) ++out.cursor.row, out.cursor.column = 1;
  return out;
}

}  // namespace kolvari
