/*
 * Puts the screen into words by comparing its pixels with the font. On the graphics screen both
 * public functions rest on the same cell test: a match lets a character read as text, a mismatch
 * counts as drawing. The screen is only read.
 */
#include "runtime/screen_text.h"

#include "runtime/font.h"

namespace kolvari {

namespace {

// Whether the cell's pixels are its character's glyph in text colour on the background.
bool cell_shows(const screen& s, int row, int column, char c) {
  const glyph_rows& g = glyph(c);
  // Cells count from 1, pixels from 0: row 2, column 3 starts at x 16, y 8.
  const int x0 = (column - 1) * 8, y0 = (row - 1) * 8;
  // Bit 7 is the leftmost pixel; one pixel of another colour fails the whole cell.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (s.pixel(x0 + x, y0 + y) != ((g[y] >> (7 - x)) & 1 ? 3 : 0)) return false;
  return true;
}

}  // namespace

std::string shown_row(const screen& s, int row) {
  std::string out;
  for (int column = 1; column <= s.columns(); ++column) {
    if (s.mode() == screen_mode::text) {
      out += s.cell(row, column).ch;
      continue;
    }
    const char c = s.graphics_char(row, column);
    out += c != ' ' && cell_shows(s, row, column, c) ? c : ' ';
  }
  const auto end = out.find_last_not_of(' ');
  // An all-blank row is erased from 0; "AB  " gives end 1 and is cut from 2.
  out.erase(end == std::string::npos ? 0 : end + 1);
  return out;
}

std::string screen_description(const screen& s, bool question_waits) {
  std::string out;
  bool text = false;
  for (int row = 1; row <= screen::rows && !text; ++row) text = !shown_row(s, row).empty();
  if (s.mode() == screen_mode::text) {
    out = text ? "The text screen." : "The text screen, empty.";
  } else {
    // A drawing is whatever lights a cell that its character of the grid does not account for.
    bool drawing = false;
    // Blank cells are tested too, so strokes away from text count.
    for (int row = 1; row <= screen::rows && !drawing; ++row)
      for (int column = 1; column <= screen::graphics_columns && !drawing; ++column)
        drawing = !cell_shows(s, row, column, s.graphics_char(row, column));
    if (drawing)
      out = text ? "A line drawing of signing, with text." : "A line drawing of signing.";
    else
      out = text ? "The picture screen, with text only." : "The picture screen, empty.";
  }
  if (question_waits) out += " A question waits for your answer.";
  return out;
}

}  // namespace kolvari
