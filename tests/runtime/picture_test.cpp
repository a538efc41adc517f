#include "frontends/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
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

// How much of each pixel of a line of `length` pixels reaches the output, in output pixels:
// the nearest step gives each pixel `factor` pixels, the linear step shares those out.
std::vector<double> shares(int length, int factor, int out_length) {
  std::vector<double> w(static_cast<std::size_t>(length));
  for (const kolvari::linear_tap t : kolvari::linear_taps(length * factor, out_length)) {
    w[static_cast<std::size_t>(t.first / factor)] += 1 - t.weight;
    const int second = std::min(t.first + 1, length * factor - 1);
    w[static_cast<std::size_t>(second / factor)] += t.weight;
  }
  return w;
}

screen full_text_screen() {
  screen s;
  s.set_mode(screen_mode::text);
  s.set_colours(15, 0, 0);
  s.clear();
  for (int row = 1; row <= screen::rows; ++row) {
    std::string text;
    for (int column = 0; column < (row == screen::rows ? 79 : 80); ++column)
      text += static_cast<char>(33 + (row * 7 + column * 3) % 94);
    s.locate(row, 1);
    s.put_text(text);
  }
  return s;
}

TEST(Picture, EveryCellKeepsItsGlyphAtEverySize) {
  const screen s = full_text_screen();
  picture p;
  paint(s, p);
  ASSERT_EQ(p.width, 640);
  // From below the smallest window a window manager may force, through the minimum, odd
  // sizes and the common ones, to 4K.
  const std::vector<std::pair<int, int>> sizes = {
      {480, 360},   {577, 433},   {640, 480},   {641, 481},   {800, 600},   {853, 480},
      {960, 720},   {1023, 767},  {1280, 720},  {1280, 1024}, {1366, 768},  {1600, 1200},
      {1920, 1080}, {2049, 1537}, {2560, 1440}, {2561, 1601}, {3840, 2160},
  };
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const kolvari::scaling how = kolvari::plan_scaling(p.width, p.height, w, h, false);
    ASSERT_TRUE(how.smooth);
    ASSERT_EQ(how.factor_x, std::max(1, how.area.w / p.width));
    ASSERT_EQ(how.factor_y, std::max(1, how.area.h / p.height));
    const auto across = shares(p.width, how.factor_x, how.area.w);
    const auto down = shares(p.height, how.factor_y, how.area.h);
    // Every column and row gets its share of the output to within half an output pixel:
    // nearest scaling by a fraction gives some a whole pixel more or less than the others.
    const double share_x = static_cast<double>(how.area.w) / p.width;
    const double share_y = static_cast<double>(how.area.h) / p.height;
    for (int x = 0; x < p.width; ++x)
      ASSERT_NEAR(across[static_cast<std::size_t>(x)], share_x, 0.5) << "column " << x;
    for (int y = 0; y < p.height; ++y)
      ASSERT_NEAR(down[static_cast<std::size_t>(y)], share_y, 0.5) << "row " << y;

    // The scaled picture shows each cell's glyph with those shares: the light of each
    // column and each row of every cell, read back from the output pixels it reaches, is
    // what its lit pixels and their shares make, to within the rounding of a colour.
    const std::vector<std::uint32_t> out = kolvari::scale_picture(p, how);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(how.area.w) * how.area.h);
    const auto tx = kolvari::linear_taps(p.width * how.factor_x, how.area.w);
    const auto ty = kolvari::linear_taps(p.height * how.factor_y, how.area.h);
    auto from = [](const std::vector<kolvari::linear_tap>& taps, int i, int factor, int length) {
      const auto t = taps[static_cast<std::size_t>(i)];
      return std::pair{t.first / factor, std::min(t.first + 1, length * factor - 1) / factor};
    };
    // light[y][x]: how much output light came from screen pixel (x, y), in output pixels.
    std::vector<double> light(static_cast<std::size_t>(p.height) * p.width);
    for (int Y = 0; Y < how.area.h; ++Y) {
      const auto [y0, y1] = from(ty, Y, how.factor_y, p.height);
      const double wy = ty[static_cast<std::size_t>(Y)].weight;
      for (int X = 0; X < how.area.w; ++X) {
        const double lum = (out[static_cast<std::size_t>(Y) * how.area.w + X] & 0xff) / 255.0;
        if (lum == 0) continue;
        const auto [x0, x1] = from(tx, X, how.factor_x, p.width);
        const double wx = tx[static_cast<std::size_t>(X)].weight;
        // Light goes back to the four pixels it was mixed from in proportion to what each
        // of them, if lit, would have given.
        const double parts[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
        const int xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        double lit_part = 0;
        for (int i = 0; i < 4; ++i) lit_part += (at(p, xs[i], ys[i]) & 0xff) ? parts[i] : 0;
        ASSERT_NEAR(lum, lit_part, 1.0 / 255) << "output pixel " << X << "," << Y;
        if (lit_part == 0) continue;
        for (int i = 0; i < 4; ++i)
          if (at(p, xs[i], ys[i]) & 0xff)
            light[static_cast<std::size_t>(ys[i]) * p.width + xs[i]] += lum * parts[i] / lit_part;
      }
    }
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const bool lit = (at(p, x, y) & 0xff) != 0;
        const double expect = lit ? across[static_cast<std::size_t>(x)] * down[static_cast<std::size_t>(y)] : 0;
        const double got = light[static_cast<std::size_t>(y) * p.width + x];
        // Each output pixel is rounded to a whole colour level up to three times.
        if (std::fabs(got - expect) > 0.03 + 0.01 * expect && ++wrong <= 5)
          ADD_FAILURE() << "cell " << y / 8 + 1 << "," << x / 8 + 1 << " pixel " << x % 8 << ","
                        << y % 8 << " gives " << got << " of " << expect;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Picture, WholeFactorsComeNearestToFourByThree) {
  struct test_case {
    int width, height, out_w, out_h;
    int fx, fy;
  };
  const std::vector<test_case> cases = {
      {320, 200, 1700, 1300, 5, 6},  // exactly 4:3
      {320, 200, 1920, 1080, 4, 5},  // 5 x 6 would be 1200 rows high
      {320, 200, 640, 480, 2, 2},    // 2 x 3 would be 3:3.75, further from 4:3
      {640, 200, 1920, 1080, 2, 5},  // the text screen: 1280 x 1000 is 4:3.125
      {640, 200, 1280, 1024, 2, 5},
      {640, 200, 3840, 2160, 4, 10},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " in " + std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
    const kolvari::scaling how = kolvari::plan_scaling(c.width, c.height, c.out_w, c.out_h, true);
    EXPECT_FALSE(how.smooth);
    EXPECT_EQ(how.factor_x, c.fx);
    EXPECT_EQ(how.factor_y, c.fy);
    EXPECT_EQ(how.area.w, c.width * c.fx);
    EXPECT_EQ(how.area.h, c.height * c.fy);
    EXPECT_EQ(how.area.x, (c.out_w - how.area.w) / 2);
    EXPECT_EQ(how.area.y, (c.out_h - how.area.h) / 2);
    // Each pixel a block of whole pixels.
    screen s;
    s.set_mode(c.width == 320 ? screen_mode::graphics : screen_mode::text);
    s.clear();
    picture p;
    paint(s, p);
    p.argb[0] = 0xffabcdefu;
    const auto out = kolvari::scale_picture(p, how);
    for (int y = 0; y < c.fy + 1; ++y)
      for (int x = 0; x < c.fx + 1; ++x)
        EXPECT_EQ(out[static_cast<std::size_t>(y) * how.area.w + x] == 0xffabcdefu, x < c.fx && y < c.fy)
            << x << "," << y;
  }
  // Too small for even one whole factor: sharp scaling instead.
  const kolvari::scaling small = kolvari::plan_scaling(640, 200, 600, 450, true);
  EXPECT_TRUE(small.smooth);
  EXPECT_EQ(small.area.w, kolvari::screen_area(600, 450).w);
}

TEST(Picture, ScalingAgainOnlyWhatChangedGivesTheWholePictureScaled) {
  struct test_case {
    int out_w, out_h;
    bool whole;
    placement changed;  // on the 320 x 200 graphics picture
  };
  const std::vector<test_case> cases = {
      {1280, 960, false, {150, 90, 30, 40}}, {1280, 960, false, {0, 0, 1, 1}},
      {1280, 960, false, {319, 199, 1, 1}},  {641, 481, false, {100, 50, 7, 3}},
      {3840, 2160, false, {10, 150, 60, 50}}, {1700, 1300, true, {150, 90, 30, 40}},
      {480, 360, false, {200, 20, 5, 5}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " at " + std::to_string(c.changed.x) +
                 "," + std::to_string(c.changed.y));
    screen s;
    s.set_mode(screen_mode::graphics);
    s.clear();
    for (int i = 0; i < 2000; ++i) s.set_pixel((i * 37) % 320, (i * 53) % 200, static_cast<std::uint8_t>(1 + i % 3));
    picture before, after;
    paint(s, before);
    for (int y = c.changed.y; y < c.changed.y + c.changed.h; ++y)
      for (int x = c.changed.x; x < c.changed.x + c.changed.w; ++x)
        s.set_pixel(x, y, static_cast<std::uint8_t>((x + y) % 4));
    paint(s, after);
    const kolvari::scaling how = kolvari::plan_scaling(320, 200, c.out_w, c.out_h, c.whole);
    std::vector<std::uint32_t> updated = kolvari::scale_picture(before, how);
    const std::vector<std::uint32_t> whole = kolvari::scale_picture(after, how);
    const placement region = kolvari::scaled_region(after, how, c.changed);
    ASSERT_GT(region.w, 0);
    ASSERT_GT(region.h, 0);
    EXPECT_LE(region.w, (c.changed.w + 3) * how.area.w / 320 + 2) << "far more than what changed";
    kolvari::scale_region(after, how, region, updated.data(), how.area.w);
    EXPECT_TRUE(updated == whole);
  }
}

}  // namespace
