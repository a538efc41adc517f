/*
 * Keeps the contents of a text or graphics screen, writes characters at a cursor that counts from
 * 1, scrolls, and reads rows back as text. Filling the last column does not move the cursor on:
 * put_char sets wrap_pending_, and the next character makes the move, so a full bottom row scrolls
 * only when more is written. Drawing, scrolling and colour changes raise version_.
 */
#include "runtime/screen.h"

#include <algorithm>

#include "runtime/font.h"

namespace kolvari {

const std::array<rgb, 16>& standard_colours() {
  static constexpr std::array<rgb, 16> colours{{
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
      {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
      {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
  }};
  return colours;
}

// Each standard colour mixed with white until it stands far enough from black.
const std::array<rgb, 16>& high_contrast_colours() {
  // Entry 0 is white: black text on a coloured background would vanish once screen_image turns
  // that background black.
  static constexpr std::array<rgb, 16> colours{{
      {0xff, 0xff, 0xff}, {0x94, 0x94, 0xdb}, {0x14, 0xb1, 0x14}, {0x00, 0xaa, 0xaa},
      {0xd5, 0x82, 0x82}, {0xd2, 0x78, 0xd2}, {0xc6, 0x8d, 0x54}, {0xaa, 0xaa, 0xaa},
      {0x99, 0x99, 0x99}, {0x8d, 0x8d, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
      {0xff, 0x66, 0x66}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
  }};
  return colours;
}

// Colour 0 is grey here, so that a black border, which surround_of looks up in this table, still
// stands out from a black picture.
const std::array<rgb, 16>& high_contrast_frames() {
  static constexpr std::array<rgb, 16> colours{{
      {0x80, 0x80, 0x80}, {0x52, 0x52, 0xc5}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
      {0xb7, 0x26, 0x26}, {0xab, 0x03, 0xab}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
      {0x61, 0x61, 0x61}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
      {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
  }};
  return colours;
}

// The mode and colours must be set before clear, which picks the store to wipe by mode and fills
// text cells with the current colours. The border and the graphics colours carry over.
void screen::set_mode(screen_mode m) {
  mode_ = m;
  if (m == screen_mode::text) {
    fg_ = 7;
    bg_ = 0;
  }
  clear();
}

// A negative argument leaves its colour as it is; others are masked, so 17 becomes 1. Text cells
// keep the colours they were written in, but graphics pixels hold palette indexes, so a change
// here recolours what is already drawn.
void screen::set_colours(int a, int b, int c) {
  if (mode_ == screen_mode::text) {
    if (a >= 0) fg_ = static_cast<std::uint8_t>(a & 15);
    if (b >= 0) bg_ = static_cast<std::uint8_t>(b & 15);
    if (c >= 0) border_ = static_cast<std::uint8_t>(c & 15);
  } else {
    if (a >= 0) graphics_background_ = a & 15;
    if (b >= 0) colour_set_ = b & 1;
  }
  ++version_;
}

std::array<std::uint8_t, 4> screen::graphics_palette() const {
  const auto bg = static_cast<std::uint8_t>(graphics_background_);
  if (colour_set_ == 1) return {bg, 3, 5, 15};  // cyan, magenta, white
  return {bg, 2, 4, 6};                        // green, red, brown
}

void screen::clear() {
  if (mode_ == screen_mode::text) {
    cells_.fill(text_cell{' ', fg_, bg_});
  } else {
    pixels_.fill(0);
    graphics_chars_.fill(' ');
  }
  row_ = column_ = 1;
  wrap_pending_ = false;
  ++version_;
}

// Out-of-range positions are pulled to the nearest edge, which keeps the cursor fit for
// write_cell's unchecked indexing.
void screen::locate(int row, int column) {
  row_ = std::clamp(row, 1, rows);
  column_ = std::clamp(column, 1, columns());
  wrap_pending_ = false;
  ++version_;
}

// Row and column must be on the screen, as nothing here checks them. The cursor does not move.
void screen::write_cell(int row, int column, char c) {
  if (mode_ == screen_mode::text) {
    cells_[(row - 1) * text_columns + (column - 1)] = text_cell{c, fg_, bg_};
  } else {
    graphics_chars_[(row - 1) * graphics_columns + (column - 1)] = c;
    // With graphics_text_ off the character is recorded but no pixel changes, so version_ stays
    // too.
    if (!graphics_text_) return;
    const glyph_rows& g = glyph(c);
    const int x0 = (column - 1) * 8, y0 = (row - 1) * 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        pixels_[(y0 + y) * width + x0 + x] = (g[y] >> (7 - x)) & 1 ? 3 : 0;
  }
  ++version_;
}

void screen::put_char(char c) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 1;
    if (row_ == rows) scroll_up();
    else ++row_;
  }
  write_cell(row_, column_, c);
  if (column_ == columns()) wrap_pending_ = true;
  else ++column_;
}

void screen::put_text(std::string_view text) {
  for (char c : text) put_char(c);
}

// A pending wrap is dropped, not carried out, so ending a line that exactly fills its row moves
// down one row, not two.
void screen::end_line() {
  wrap_pending_ = false;
  column_ = 1;
  if (row_ == rows) scroll_up();
  else ++row_;
  ++version_;
}

void screen::clear_to_end_of_row() {
  // With a wrap pending the cursor still stands on the character just written in the last column,
  // and blanking from there would erase it.
  if (wrap_pending_) return;
  for (int c = column_; c <= columns(); ++c) write_cell(row_, c, ' ');
}

// The position is not clamped, so the caller must pass a cell on the screen. The cursor stays on
// the blanked cell.
void screen::erase_back(int row, int column) {
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
  write_cell(row, column, ' ');
}

void screen::show_cursor(bool on) {
  cursor_shown_ = on;
  ++version_;
}

// Moves the contents up one character row and leaves the cursor alone. In graphics that is 8 pixel
// lines, and the recorded characters move along to stay in step with them.
void screen::scroll_up() {
  ++scrolls_;
  if (mode_ == screen_mode::text) {
    std::copy(cells_.begin() + text_columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - text_columns, cells_.end(), text_cell{' ', fg_, bg_});
  } else {
    std::copy(pixels_.begin() + 8 * width, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - 8 * width, pixels_.end(), std::uint8_t{0});
    std::copy(graphics_chars_.begin() + graphics_columns, graphics_chars_.end(),
              graphics_chars_.begin());
    std::fill(graphics_chars_.end() - graphics_columns, graphics_chars_.end(), ' ');
  }
  ++version_;
}

// On the graphics screen the text is recognised from the pixels, not taken from graphics_chars_,
// so drawing over a character can change what is read.
std::string screen::row_text(int row) const {
  std::string out;
  for (int col = 1; col <= columns(); ++col) {
    if (mode_ == screen_mode::text) {
      out += cell(row, col).ch;
      continue;
    }
    glyph_rows cell_bits{};
    for (int y = 0; y < 8; ++y) {
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t p = pixels_[((row - 1) * 8 + y) * width + (col - 1) * 8 + x];
        if (p == 3) bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
        else if (p != 0) bits = 0xff;
      }
      cell_bits[y] = bits;
    }
    // The lowest matching code from 32 to 126 wins; a cell that matches none reads as a question
    // mark.
    char found = '?';
    for (int c = 32; c < 127; ++c)
      if (glyph(static_cast<char>(c)) == cell_bits) {
        found = static_cast<char>(c);
        break;
      }
    out += found;
  }
  return out;
}

}  // namespace kolvari
