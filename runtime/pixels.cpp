#include "runtime/pixels.h"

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
