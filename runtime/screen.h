#pragma once
// The screen of the machine: an 80 x 25 colour text screen or a 320 x 200 four-colour
// graphics screen with a 40 x 25 grid of 8 x 8 text cells written into its pixels.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvari {

enum class screen_mode { text, graphics };

struct text_cell {
  char ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const text_cell&) const = default;
};

struct rgb {
  std::uint8_t r, g, b;
};

// The 16 standard text colours.
const std::array<rgb, 16>& standard_colours();
// Each of them as the palette of high contrast shows it on its black background: as text or a
// stroke at 7:1 or more, as the frame at 3:1 or more.
const std::array<rgb, 16>& high_contrast_colours();
const std::array<rgb, 16>& high_contrast_frames();

class screen {
 public:
  static constexpr int rows = 25;
  static constexpr int text_columns = 80;
  static constexpr int graphics_columns = 40;
  static constexpr int width = 320;
  static constexpr int height = 200;

  screen_mode mode() const { return mode_; }
  int columns() const { return mode_ == screen_mode::text ? text_columns : graphics_columns; }

  // Switches mode and clears; the text screen starts light grey on black.
  void set_mode(screen_mode m);
  // text: foreground, background, border; graphics: background, colour set (border unused).
  void set_colours(int a, int b, int c);
  void clear();

  void locate(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }
  void put_text(std::string_view text);
  void end_line();
  // Blanks from the cursor to the end of its row; the cursor stays.
  void clear_to_end_of_row();
  // One step back for Backspace in line input: moves the cursor back and blanks that cell.
  void erase_back(int row, int column);

  // Set after a character lands in the last column: the next one starts the next row.
  bool wrap_pending() const { return wrap_pending_; }
  // How many times the screen has scrolled, so that remembered cell positions can follow.
  std::uint64_t scrolls() const { return scrolls_; }

  bool cursor_shown() const { return cursor_shown_; }
  void show_cursor(bool on);

  // Text screen contents.
  const text_cell& cell(int row, int column) const {
    return cells_[(row - 1) * text_columns + (column - 1)];
  }
  std::uint8_t text_foreground() const { return fg_; }
  std::uint8_t text_background() const { return bg_; }
  std::uint8_t border() const { return border_; }

  // The character last written at a cell of the graphics screen's grid (blank when none), in
  // or out of the pixels: a drawing over it does not change it.
  char graphics_char(int row, int column) const {
    return graphics_chars_[(row - 1) * graphics_columns + (column - 1)];
  }

  // Graphics screen contents, colours 0-3.
  std::uint8_t pixel(int x, int y) const { return pixels_[y * width + x]; }
  void set_pixel(int x, int y, std::uint8_t colour) {
    pixels_[y * width + x] = colour;
    ++version_;
  }
  const std::array<std::uint8_t, width * height>& pixels() const { return pixels_; }
  std::array<std::uint8_t, width * height>& pixels_for_drawing() {
    ++version_;
    return pixels_;
  }
  // The four colours of the graphics palette as standard colour indices.
  std::array<std::uint8_t, 4> graphics_palette() const;
  int graphics_background() const { return graphics_background_; }
  int colour_set() const { return colour_set_; }

  // The text at a row of the grid, read back from the screen: on the graphics screen each
  // cell is matched against the font, so drawings over text read as '?'.
  std::string row_text(int row) const;

  // On the graphics screen, text may be kept out of the pixels, so that a picture holds only
  // what was drawn; the cursor and the text cells still move as they would.
  void set_graphics_text(bool shown) { graphics_text_ = shown; }

  // Shown in the palette of high contrast (high_contrast_colours) rather than its own; what
  // the screen holds is the same either way.
  void set_high_contrast(bool on) {
    if (on != high_contrast_) ++version_;
    high_contrast_ = on;
  }
  bool high_contrast() const { return high_contrast_; }

  // Bumped on every change, so a front end can tell whether to show the screen again.
  std::uint64_t version() const { return version_; }
  // The screen as `earlier` held it, in the palette shown now; its version moves on, never
  // back, so that it is shown again.
  void restore(const screen& earlier) {
    const std::uint64_t now = version_;
    const bool contrast = high_contrast_;
    *this = earlier;
    high_contrast_ = contrast;
    version_ = (now > earlier.version_ ? now : earlier.version_) + 1;
  }

 private:
  void put_char(char c);
  void scroll_up();
  void write_cell(int row, int column, char c);

  screen_mode mode_ = screen_mode::text;
  std::array<text_cell, text_columns * rows> cells_{};
  std::array<std::uint8_t, width * height> pixels_{};
  std::array<char, graphics_columns* rows> graphics_chars_ = blank_grid();
  static std::array<char, graphics_columns * rows> blank_grid() {
    std::array<char, graphics_columns * rows> g;
    g.fill(' ');
    return g;
  }
  std::uint8_t fg_ = 7, bg_ = 0, border_ = 0;
  int graphics_background_ = 0, colour_set_ = 1;
  int row_ = 1, column_ = 1;
  bool wrap_pending_ = false;
  bool graphics_text_ = true;
  bool high_contrast_ = false;
  bool cursor_shown_ = false;
  std::uint64_t scrolls_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace kolvari
