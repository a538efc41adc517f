#include "runtime/pixels.h"

#include <algorithm>
#include <cstring>

#include "runtime/font.h"

namespace kolvari {

indexed_image screen_image(const screen& s) {
  indexed_image img;
  const auto& colours = standard_colours();
  const bool high = s.high_contrast();
  if (s.mode() == screen_mode::graphics) {
    img.width = screen::width;
    img.height = screen::height;
    img.index.assign(s.pixels().begin(), s.pixels().end());
    for (std::uint8_t c : s.graphics_palette())
      img.palette.push_back(!high                 ? colours[c]
                            : img.palette.empty() ? rgb{0, 0, 0}
                                                  : high_contrast_colours()[c]);
    return img;
  }
  img.width = screen::text_columns * 8;
  img.height = screen::rows * 8;
  img.index.resize(static_cast<std::size_t>(img.width) * img.height);
  // High contrast: every background black (one more palette entry), every text colour bright.
  constexpr std::uint8_t black = 16;
  if (high) {
    img.palette.assign(high_contrast_colours().begin(), high_contrast_colours().end());
    img.palette.push_back({0, 0, 0});
  } else {
    img.palette.assign(colours.begin(), colours.end());
  }
  for (int r = 1; r <= screen::rows; ++r)
    for (int c = 1; c <= screen::text_columns; ++c) {
      const text_cell& cell = s.cell(r, c);
      const glyph_rows& g = glyph(cell.ch);
      const std::uint8_t bg = high ? black : cell.bg;
      // Text in its background's colour is hidden, and stays so.
      const std::uint8_t fg = high && cell.fg == cell.bg ? black : cell.fg;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          img.index[((r - 1) * 8 + y) * img.width + (c - 1) * 8 + x] =
              (g[y] >> (7 - x)) & 1 ? fg : bg;
    }
  return img;
}

namespace {

// Eight bytes at a time: a present compares whole screens, and the byte-wise memcmp of some
// C libraries (the page's) made that most of a small change's cost.
bool same_eight(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return x == y;
}

// Where the first `n` bytes of a and b first differ; n when they do not.
std::size_t first_difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  while (i + 8 <= n && same_eight(a + i, b + i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One past where the first `n` bytes of a and b last differ; 0 when they do not.
std::size_t difference_end(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = n;
  while (i >= 8 && same_eight(a + i - 8, b + i - 8)) i -= 8;
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i;
}

}  // namespace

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
  const std::uint8_t* const a = shown.index.data();
  const std::uint8_t* const b = now.index.data();
  const std::size_t n = now.index.size();
  // The first and last changed rows, from the first and last changed pixels.
  const std::size_t first = first_difference(a, b, n);
  if (first == n) return {};
  const std::size_t y0 = first / w, y1 = (difference_end(a, b, n) - 1) / w;
  // Then each row only where it can widen the columns found so far.
  std::size_t x0 = w, x1_end = 0;
  for (std::size_t y = y0; y <= y1; ++y) {
    const std::uint8_t* ra = a + y * w;
    const std::uint8_t* rb = b + y * w;
    x0 = std::min(x0, first_difference(ra, rb, x0));
    const std::size_t end = difference_end(ra + x1_end, rb + x1_end, w - x1_end);
    if (end > 0) x1_end += end;
  }
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1_end - x0),
          static_cast<int>(y1 - y0 + 1)};
}

screen_surround surround_of(const screen& s) {
  const auto& colours = standard_colours();
  const bool text = s.mode() == screen_mode::text;
  screen_surround out;
  const bool high = s.high_contrast();
  const auto& frames = high ? high_contrast_frames() : colours;
  const auto& texts = high ? high_contrast_colours() : colours;
  out.frame = text ? frames[s.border() & 15] : frames[s.graphics_palette()[0] & 15];
  out.cursor.colour = text ? texts[s.text_foreground() & 15] : texts[s.graphics_palette()[3] & 15];
  if (!s.cursor_shown()) return out;
  out.cursor.shown = true;
  out.cursor.row = s.row();
  out.cursor.column = s.column();
  // After the last column the next character goes to the next row, and so does the cursor.
  if (s.wrap_pending() && out.cursor.row < screen::rows) ++out.cursor.row, out.cursor.column = 1;
  return out;
}

}  // namespace kolvari
