#include "runtime/picture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "runtime/font.h"

namespace {

using kolvari::four_by_three;
using kolvari::paint;
using kolvari::picture;
using kolvari::placement;
using kolvari::screen;
using kolvari::screen_mode;

std::uint32_t colour(int standard) {
  const kolvari::rgb c = kolvari::standard_colours()[standard];
  return 0xff000000u | static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

std::uint32_t at(const picture& p, int x, int y) { return p.argb[static_cast<std::size_t>(y) * p.width + x]; }

TEST(Picture, FourByThreeFillsTheOutputCentred) {
  struct test_case {
    int w, h;
    placement expect;
  };
  const std::vector<test_case> cases = {
      {1280, 960, {0, 0, 1280, 960}},   {1920, 1080, {240, 0, 1440, 1080}},
      {800, 1000, {0, 200, 800, 600}},  {1001, 750, {0, 0, 1000, 750}},
      {2560, 1600, {213, 0, 2133, 1600}}, {321, 1, {160, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const placement p = four_by_three(c.w, c.h);
    EXPECT_EQ(p.x, c.expect.x);
    EXPECT_EQ(p.y, c.expect.y);
    EXPECT_EQ(p.w, c.expect.w);
    EXPECT_EQ(p.h, c.expect.h);
  }
}

TEST(Picture, ScreenAreaLeavesABorderAllRound) {
  struct test_case {
    int w, h;
    placement expect;
  };
  // 960 x 720: a frame of 36 above and below, 48 at the sides; 1920 x 1080: the 1440 x 1080
  // picture from x 240, framed by 54 and 72.
  for (const test_case& c : {test_case{960, 720, {48, 36, 864, 648}},
                             test_case{1920, 1080, {312, 54, 1296, 972}}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const placement p = kolvari::screen_area(c.w, c.h);
    EXPECT_EQ(p.x, c.expect.x);
    EXPECT_EQ(p.y, c.expect.y);
    EXPECT_EQ(p.w, c.expect.w);
    EXPECT_EQ(p.h, c.expect.h);
    EXPECT_EQ(p.w * 3, p.h * 4);
  }
}

TEST(Picture, TextScreenShowsCellsBorderAndCursor) {
  screen s;
  s.set_mode(screen_mode::text);
  s.set_colours(14, 1, 9);
  s.clear();
  s.locate(3, 5);
  s.put_text("A");
  picture p;
  paint(s, p);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 200);
  EXPECT_EQ(p.surround, colour(9));
  const kolvari::glyph_rows& a = kolvari::glyph('A');
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(at(p, 4 * 8 + x, 2 * 8 + y), (a[y] >> (7 - x)) & 1 ? colour(14) : colour(1))
          << "pixel " << x << "," << y << " of the cell";
  // No cursor unless it is shown.
  EXPECT_EQ(at(p, 5 * 8, 2 * 8 + 7), colour(1));

  struct cursor_case {
    const char* name;
    int row, column;
    const char* text;
    int cell_row, cell_column;  // where the underline belongs
  };
  const std::vector<cursor_case> cases = {
      {"after typed text", 23, 6, "Press", 23, 11},
      {"after the last column", 10, 79, "XY", 11, 1},
      {"after the last column of the last row", 25, 80, "Z", 25, 80},
  };
  for (const cursor_case& c : cases) {
    SCOPED_TRACE(c.name);
    s.clear();
    s.set_colours(15, 1, 9);
    s.locate(c.row, c.column);
    s.put_text(c.text);
    s.show_cursor(true);
    paint(s, p);
    const int x0 = (c.cell_column - 1) * 8, y0 = (c.cell_row - 1) * 8;
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(at(p, x0 + x, y0 + 6), colour(15));
      EXPECT_EQ(at(p, x0 + x, y0 + 7), colour(15));
    }
    int underlined = 0;
    for (const std::uint32_t px : p.argb) underlined += px == colour(15);
    int lit = 0;  // the text's own pixels
    for (const char ch : std::string(c.text))
      for (auto bits : kolvari::glyph(ch)) lit += std::popcount(static_cast<unsigned>(bits));
    const bool over_text = c.cell_row == 25 && c.cell_column == 80;
    if (!over_text) {
      EXPECT_EQ(underlined, lit + 16) << "the cursor is drawn once, two lines of one cell";
    }
    s.show_cursor(false);
  }
}

TEST(Picture, GraphicsScreenUsesItsPaletteAndBackground) {
  screen s;
  s.set_mode(screen_mode::graphics);
  s.set_colours(1, 7, -1);
  s.clear();
  for (int c = 0; c < 4; ++c) s.set_pixel(10 + c, 20, static_cast<std::uint8_t>(c));
  s.locate(5, 40);
  s.show_cursor(true);
  picture p;
  paint(s, p);
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  const auto palette = s.graphics_palette();
  EXPECT_EQ(palette[0], 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(at(p, 10 + c, 20), colour(palette[c])) << "colour " << c;
  EXPECT_EQ(p.surround, colour(1));
  EXPECT_EQ(at(p, 0, 0), colour(1));
  EXPECT_EQ(at(p, 39 * 8, 4 * 8 + 6), colour(palette[3]));
  EXPECT_EQ(at(p, 39 * 8 + 7, 4 * 8 + 7), colour(palette[3]));
  EXPECT_EQ(at(p, 39 * 8, 4 * 8 + 5), colour(1));
}

}  // namespace
