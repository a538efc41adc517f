/*
 * Runs short drawing texts against a graphics-mode screen and a pen, then checks which pixels are
 * lit and where the pen ends. A small fixture keeps screen and pen together, so state left by one
 * text reaches the next. Expected pixels come first from hand-written tables, then from a plain
 * line reference, and later from a second run of the same text: in colour 0, without the cache, or
 * unmirrored. The random tests use fixed seeds, so a failing trial comes back on every run.
 */
#include "runtime/draw_macro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace kolvari {
namespace {

using pixel_set = std::set<std::pair<int, int>>;

// Pen and screen outlive each run, so colour, scale, angle and position carry over from text to
// text. A test that needs a clean start makes a new canvas or resets both members itself.
struct canvas {
  screen s;
  pen p;
  canvas() { s.set_mode(screen_mode::graphics); }
  void run(const macro_text& t) { run_draw_macro(s, p, t); }
  // Collects positions only, not colours. Colour 0 counts as unlit, which is why erased pixels
  // drop out of the set.
  pixel_set lit() const {
    pixel_set out;
    for (int y = 0; y < screen::height; ++y)
      for (int x = 0; x < screen::width; ++x)
        if (s.pixel(x, y) != 0) out.insert({x, y});
    return out;
  }
  // Both corners belong to the box, so equal x0 and x1 test a single column.
  int lit_in(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (const auto& [x, y] : lit()) n += x >= x0 && x <= x1 && y >= y0 && y <= y1;
    return n;
  }
};

// The ends may come in either order and both are included: column(160, 100, 105) holds six pixels.
pixel_set column(int x, int y0, int y1) {
  pixel_set out;
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) out.insert({x, y});
  return out;
}
pixel_set row(int y, int x0, int x1) {
  pixel_set out;
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) out.insert({x, y});
  return out;
}

// From the default pen (160,100), colour 3, scale 4, angle 0 unless the text changes it.
TEST(DrawMacro, CommandsTable) {
  // The end position is a double because a scaled or turned move can stop between pixels, while
  // the pixel set is in whole pixels.
  struct c {
    const char* text;
    double x, y;
    int scale, angle;
    pixel_set pixels;
  };
  // A move covers its count times scale / 4 pixels, and a missing count is 1. DD4 therefore goes 1
  // + 4 down to 105, and S8U1 goes 2 up to 98. S14U1 goes 3.5 to 96.5 and lights 97 to 100.
  // S14R1R1 adds 3.5 twice and ends on 167, so the fraction has to survive between moves. A move
  // of no length, as in F0 or S0U3R7, still lights its start pixel. TA450 is kept as 90, and M
  // ignores both scale and angle.
  const c cases[] = {
      {"DD4", 160, 105, 4, 0, column(160, 100, 105)},
      {"U7", 160, 93, 4, 0, column(160, 93, 100)},
      {"U 7", 160, 93, 4, 0, column(160, 93, 100)},
      {"u 7", 160, 93, 4, 0, column(160, 93, 100)},
      {"R3L1", 162, 100, 4, 0, row(100, 160, 163)},
      {"E2", 162, 98, 4, 0, {{160, 100}, {161, 99}, {162, 98}}},
      {"H1G1F1", 159, 101, 4, 0, {{160, 100}, {159, 99}, {158, 100}, {159, 101}}},
      {"F0", 160, 100, 4, 0, {{160, 100}}},
      {"BU5", 160, 95, 4, 0, {}},
      {"BU5D2", 160, 97, 4, 0, column(160, 95, 97)},
      {"S 8U1", 160, 98, 8, 0, column(160, 98, 100)},
      {"S08U1", 160, 98, 8, 0, column(160, 98, 100)},
      {"S8U1", 160, 98, 8, 0, column(160, 98, 100)},
      {"S14U1", 160, 96.5, 14, 0, column(160, 97, 100)},
      {"S14U2", 160, 93, 14, 0, column(160, 93, 100)},
      {"S14R1R1", 167, 100, 14, 0, row(100, 160, 167)},
      {"M 150,100", 150, 100, 4, 0, row(100, 150, 160)},
      {"M150 , 100", 150, 100, 4, 0, row(100, 150, 160)},
      {"TA450R2", 160, 98, 4, 90, column(160, 98, 100)},
      {"S0U3R7", 160, 100, 0, 0, {{160, 100}}},
      {"BM150,100", 150, 100, 4, 0, {}},
      {"BM150,100U2", 150, 98, 4, 0, column(150, 98, 100)},
      {"BM150,100BR2", 152, 100, 4, 0, {}},
      {"B M 150,100M150,98", 150, 98, 4, 0, column(150, 98, 100)},
      {"TA180U3", 160, 103, 4, 180, column(160, 100, 103)},
      {"TA90R2", 160, 98, 4, 90, column(160, 98, 100)},
      {"TA-90R2", 160, 102, 4, -90, column(160, 100, 102)},
      {"TA+45S8U2TA0U1", 160 - 2 * std::sqrt(2.0), 100 - 2 * std::sqrt(2.0) - 2, 8, 0,
       {{160, 100}, {159, 99}, {158, 98}, {157, 97}, {157, 96}, {157, 95}}},
      {"TA90M10,100", 10, 100, 4, 90, row(100, 10, 160)},
      {"ta-45s14", 160, 100, 14, -45, {}},
  };
  for (const c& t : cases) {
    canvas k;
    k.run({t.text});
    // A turned move keeps its end to the nearest 1/1024 of a pixel.
    EXPECT_NEAR(k.p.x, t.x, 0.5 / 1024) << t.text;
    EXPECT_NEAR(k.p.y, t.y, 0.5 / 1024) << t.text;
    // Equality with the floor means that the coordinate is a whole number of 1/1024 steps.
    EXPECT_EQ(k.p.x * 1024, std::floor(k.p.x * 1024)) << t.text;
    EXPECT_EQ(k.p.y * 1024, std::floor(k.p.y * 1024)) << t.text;
    EXPECT_EQ(k.p.scale, t.scale) << t.text;
    EXPECT_EQ(k.p.angle, t.angle) << t.text;
    EXPECT_EQ(k.lit(), t.pixels) << t.text;
  }
}

TEST(DrawMacro, TurnsAreCounterClockwiseAndAbsolute) {
  auto end_of = [](const char* text) {
    canvas k;
    k.run({text});
    return std::pair{k.p.x, k.p.y};
  };
  // -200 and 160 are one full turn apart, so the ends must be equal exactly, not just nearly.
  const auto a = end_of("TA-200U10");
  const auto b = end_of("TA160U10");
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  EXPECT_LT(a.first, 160) << "160 degrees counter-clockwise from up points down and left";
  EXPECT_GT(a.second, 100);
  // A turned U4 keeps its length of 4, whereas H4 goes 4 along each axis and is about 5.66 long.
  const auto h = end_of("TA+45U4");
  const auto diag = end_of("H4");
  EXPECT_NEAR(std::hypot(160 - h.first, 100 - h.second), 4.0, 1.0 / 1024);
  EXPECT_EQ(160 - h.first, 100 - h.second);
  EXPECT_LT(diag.first, 160);
  // The second TA replaces the first instead of adding to it: at 90 degrees R1 points straight up,
  // to (160,99), where 135 would also move the pen left.
  const auto absolute = end_of("TA45TA90R1");
  EXPECT_NEAR(absolute.first, 160, 1e-9);
  EXPECT_NEAR(absolute.second, 99, 1e-9);
}

TEST(DrawMacro, ReferencesResolveWhenTheTextRuns) {
  canvas k;
  std::string shape = "U2";
  float x = 150.4f, y = 119.6f;
  // The text refers to x, y and shape instead of copying their values, so they must outlive it. On
  // the first run 150.4 and 119.6 round to 150 and 120, and U2 then ends at y 118.
  const macro_text text{"C0M=", x, ",=", y, "C3X", shape};
  k.run(text);
  EXPECT_NEAR(k.p.x, 150, 1e-9);
  EXPECT_NEAR(k.p.y, 118, 1e-9);
  EXPECT_EQ(text.resolved(), "C0M150,120C3U2");
  shape = "R2";
  x = 10;
  // The same text object now sees the new values: M10,120 followed by R2 ends at x 12.
  k.run(text);
  EXPECT_NEAR(k.p.x, 12, 1e-9);
  EXPECT_EQ(text.resolved(), "C0M10,120C3R2");
  // A shape alone is the whole text; changes inside it hold after it.
  std::string turned = "TA+45S8";
  k.run({turned});
  EXPECT_EQ(k.p.angle, 45);
  EXPECT_EQ(k.p.scale, 8);
  EXPECT_EQ(macro_text({turned}).resolved(), "TA+45S8");
  // The X itself disappears when the shape takes its place, the blanks before it stay, and one
  // shape may be used several times.
  EXPECT_EQ(macro_text({"C0M135,130  X", shape, "M215,150X", shape}).resolved(),
            "C0M135,130  R2M215,150R2");
}

TEST(DrawMacro, EmptyAndBlankShapesDrawNothing) {
  // Unlike F0, which lights the pixel under the pen, a shape without commands must leave even that
  // pixel dark.
  for (const std::string& shape : {std::string(), std::string(10, ' ')}) {
    canvas k;
    k.run({"X", shape});
    k.run({shape});
    EXPECT_TRUE(k.lit().empty());
    EXPECT_EQ(k.p.x, 160);
    EXPECT_EQ(k.p.y, 100);
  }
}

TEST(DrawMacro, ErasingColourPersistsIntoTheNextText) {
  canvas k;
  // A closed outline four pixels on a side: it lights 12 pixels and returns the pen to its start,
  // (150,100).
  std::string hand = "U3R3D3L3";
  k.run({"C0M150,100C3X", hand});
  const pixel_set drawn = k.lit();
  EXPECT_EQ(drawn.size(), 12u);
  // No C comes before the shape here, so it is drawn in the 0 set for the move and wipes the
  // outline drawn above.
  k.run({"C0M150,100X", hand});
  EXPECT_TRUE(k.lit().empty());
  EXPECT_EQ(k.p.colour, 0);
  // The colour is still 0 from the previous text, so the line from (150,100) down to (150,150)
  // stays dark. The new outline covers rows 147 to 150, hence the check of column 150 stops at
  // 146.
  k.run({"M 150,150C3X", hand});  // no visible carrying line
  EXPECT_EQ(k.lit_in(150, 101, 150, 146), 0);
  EXPECT_EQ(k.lit().size(), 12u);
}

TEST(DrawMacro, OffScreenPenIsAnOrdinaryPosition) {
  canvas k;
  // U40 runs from y 220 to 180, and only rows 180 to 199 are on the screen.
  k.run({"C0M120,220C3U40"});
  EXPECT_EQ(k.lit(), column(120, 180, 199));
  canvas far;
  far.run({"C0M5000,5000C3M0,0"});  // through the screen on the diagonal
  EXPECT_EQ(far.lit().size(), 200u);
  EXPECT_EQ(far.s.pixel(199, 199), 3);
  EXPECT_EQ(far.s.pixel(0, 0), 3);
  canvas huge;
  // Each move is about 64 billion pixels long (999999999 * 255 / 4), far beyond a 32-bit int. The
  // line back must still end exactly on (100,100).
  huge.run({"S255U999999999L999999999M100,100"});
  EXPECT_EQ(huge.s.pixel(100, 100), 3);
  EXPECT_TRUE(std::isfinite(huge.p.x));
}

TEST(DrawMacro, OutsideTheLanguageIsSkipped) {
  // Each text next to the one it must act like.
  struct c {
    const char* odd;
    const char* same_as;
  };
  // A number out of range drops its command and keeps the old setting, so after S999 the U2 still
  // goes 2 pixels. An M without two unsigned numbers is dropped whole, and the command after it
  // still runs.
  for (const c& t : {c{"QU2", "U2"}, c{"N5U2", "U2"}, c{"C9U2", "U2"}, c{"S999U2", "U2"},
                     c{"M10U2", "U2"}, c{"M10,U2", "U2"}, c{"M-10,5U2", "U2"}, c{"TU2", "U2"},
                     c{"TAxU2", "U2"}, c{"XU2", "U2"}, c{"U2=", "U2"}, c{";U2;", "U2"},
                     c{"A1P3U2", "U2"}, c{"\x01\xffU2", "U2"}, c{"B", ""}, c{"M", ""}}) {
    // The blank flag is not compared, because a text that ends in B leaves it set and the empty
    // text does not.
    canvas a, b;
    a.run({t.odd});
    b.run({t.same_as});
    EXPECT_EQ(a.lit(), b.lit()) << t.odd;
    EXPECT_EQ(a.p.x, b.p.x) << t.odd;
    EXPECT_EQ(a.p.y, b.p.y) << t.odd;
    EXPECT_EQ(a.p.colour, b.p.colour) << t.odd;
    EXPECT_EQ(a.p.scale, b.p.scale) << t.odd;
  }
}

// B before M carries the pen there unseen and is spent by that move, also when the B comes
// at the end of a shape drawn through the cache or of an earlier text.
TEST(DrawMacro, BlankBeforeMCarriesThePenWithoutALine) {
  const std::string ends_blank = "U2B", carries = "BM100,100R2";
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "through the cache" : "interpreted");
    shape_cache cache;
    canvas k;
    // Screen and pen are reset for each pass but the cache is not, so the second pass shows that a
    // remembered shape also restores the blank flag it ends with.
    for (int twice = 0; twice < 2; ++twice) {  // the second time from what the cache holds
      k.s.clear();
      k.p = pen{};
      run_draw_macro(k.s, k.p, {"C3X", ends_blank}, nullptr, cached ? &cache : nullptr);
      EXPECT_TRUE(k.p.blank);
      // The blank left by the previous text is used up by this M, so U1 draws again and lights
      // (120,100) and (120,99).
      run_draw_macro(k.s, k.p, {"M120,100U1"}, nullptr, cached ? &cache : nullptr);
      EXPECT_FALSE(k.p.blank);
      pixel_set wanted = column(160, 98, 100);
      wanted.merge(column(120, 99, 100));
      EXPECT_EQ(k.lit(), wanted);
      run_draw_macro(k.s, k.p, {"X", carries}, nullptr, cached ? &cache : nullptr);
      wanted.merge(row(100, 100, 102));
      EXPECT_EQ(k.lit(), wanted) << "no line from (120,99) to (100,100)";
      EXPECT_EQ(k.p.x, 102);
    }
  }
}

// The face of the signer, drawn from (185,100) at scale 16.
TEST(DrawMacro, HeadFromItsStartPoint) {
  canvas k;
  // At scale 16 one unit is 4 pixels. From (185,100), L3H4 reaches x 157, U5E3 reaches y 52 and
  // R5F3 reaches x 201, which gives the box checked below.
  const std::string head = "L3H4U5E3R5F3D5G4L3C0BE1BU1C3R2L1BU1U3H1L2R2F1E1R2";
  k.run({"C0M185,100C3S16"});
  k.s.pixels_for_drawing().fill(0);  // the carrying line is not the face
  k.run({"X", head});
  const pixel_set lit = k.lit();
  int x0 = 999, x1 = -1, y0 = 999, y1 = -1;
  for (const auto& [x, y] : lit) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  EXPECT_EQ(x0, 157);
  EXPECT_EQ(x1, 201);
  EXPECT_EQ(y0, 52);
  EXPECT_EQ(y1, 100);
  for (const auto& p : row(92, 177, 185)) EXPECT_TRUE(lit.count(p)) << "mouth " << p.first;
  for (const auto& p : column(181, 76, 88)) EXPECT_TRUE(lit.count(p)) << "nose " << p.second;
  for (const auto& p : row(72, 169, 177)) EXPECT_TRUE(lit.count(p)) << "left brow " << p.first;
  for (const auto& p : row(72, 185, 193)) EXPECT_TRUE(lit.count(p)) << "right brow " << p.first;
  // The mouth covers x 177 to 185 on row 92. The box ends at 184, so 8 of its 9 pixels count, and
  // the nose stops at row 88, just above the box.
  EXPECT_EQ(k.lit_in(176, 89, 184, 98), 8) << "between chin and nose only the mouth";
  EXPECT_EQ(k.p.x, 193);
  EXPECT_EQ(k.p.y, 72);
  EXPECT_EQ(k.p.colour, 3);
}

// Lines against a plain reference: every step of the longer axis, the other axis rounded half
// toward the end; what lies off the screen is cut, the rest unchanged.
TEST(DrawMacro, LinesMatchAReferenceAlsoWhenCut) {
  std::mt19937 rng(7);
  // Both limits can come up, since the remainder is taken over hi - lo + 1 values.
  auto coordinate = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  for (int trial = 0; trial < 3000; ++trial) {
    const int x0 = coordinate(-400, 700), y0 = coordinate(-300, 500);
    // M takes no sign, so the far end lies right of and below the origin; the start may not.
    const int x1 = trial % 3 ? coordinate(0, 700) : std::max(0, x0 + coordinate(-20, 20));
    // Every third trial keeps the end within 20 pixels of the start unless the clamp at 0 moves
    // it, so short, steep and zero-length lines are covered too.
    const int y1 = trial % 3 ? coordinate(0, 500) : std::max(0, y0 + coordinate(-20, 20));
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), n = std::max(dx, dy);
    pixel_set expected;
    for (int i = 0; i <= n; ++i) {
      // From (0,0) to (4,2), step 1 gives 0.5, which rounds up to 1. The sign is applied only
      // afterwards, so a half goes toward the end in every direction. A line of no length would
      // divide zero by zero and is taken apart.
      const double along =
          n == 0 ? 0 : std::floor(static_cast<double>(i) * std::min(dx, dy) / n + 0.5);
      const int x = x0 + (x1 >= x0 ? 1 : -1) * (dx >= dy ? i : static_cast<int>(along));
      const int y = y0 + (y1 >= y0 ? 1 : -1) * (dx >= dy ? static_cast<int>(along) : i);
      if (x >= 0 && x < 320 && y >= 0 && y < 200) expected.insert({x, y});
    }
    canvas k;
    // The start is put straight into the pen because a text could not place it at a negative
    // coordinate.
    k.p.x = x0;
    k.p.y = y0;
    k.run({std::string_view("M" + std::to_string(x1) + "," + std::to_string(y1))});
    ASSERT_EQ(k.lit(), expected) << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")";
  }
}

// The law that erasing by redrawing rests on: the same text from the same pen state sets the
// same pixels, whatever the scale, the angle and where the pen starts.
TEST(DrawMacro, RedrawingInColourZeroLeavesAnEmptyScreen) {
  std::mt19937 rng(20261222);
  const int scales[] = {7, 8, 9, 10, 11, 12, 14, 16, 18};
  const int angles[] = {-200, -90, -45, -20, -15, 0, 15, 45, 120, 180};
  const char moves[] = "UDLREFGH";
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text;
    const int commands = 1 + pick(60);
    for (int i = 0; i < commands; ++i) {
      // Of twenty values, 0 to 2 give a scale, an angle or an M, 3 gives a move behind B, and the
      // rest give plain moves. An M may get a negative number, which the language skips, and both
      // passes must skip it alike.
      const int kind = pick(20);
      if (kind == 0)
        text += "S" + std::to_string(scales[pick(9)]);
      else if (kind == 1)
        text += "TA" + std::string(pick(2) ? "+" : "") + std::to_string(angles[pick(10)]);
      else if (kind == 2)
        text += "M" + std::to_string(pick(400) - 40) + "," + std::to_string(pick(300) - 40);
      else {
        if (kind == 3) text += "B";
        text += moves[pick(8)];
        if (pick(4)) text += std::to_string(pick(18));
        if (pick(5) == 0) text += "  ";
      }
    }
    pen start;
    // Quarter-pixel starts make the rounding of each line matter; whole ones would hide a pass
    // that rounds differently.
    start.x = pick(500) - 90 + pick(4) * 0.25;
    start.y = pick(400) - 100 + pick(4) * 0.25;
    start.scale = scales[pick(9)];
    start.angle = angles[pick(10)];
    canvas k;
    k.p = start;
    k.p.colour = 3;
    k.run({text});
    // The first pass has moved the pen and may have changed its scale and angle, so the whole
    // start state is put back. The text contains no C, so the colour set here lasts to its end.
    k.p = start;
    k.p.colour = 0;
    k.run({text});
    ASSERT_TRUE(k.lit().empty()) << text << " from (" << start.x << "," << start.y << ") S"
                                 << start.scale << " TA" << start.angle;
  }
}

// Shapes drawn through the cache set the same pixels and leave the same pen as shapes
// interpreted, wherever they are drawn again: on the screen, across its edges, far off it.
TEST(DrawMacro, RememberedShapesDrawAsInterpretedOnes) {
  std::mt19937 rng(1224);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::string> shapes;
  const char* parts[] = {"U",  "D",   "L",     "R",      "E",   "F",     "G", "H", "BU", "BE",
                         "S8", "S14", "TA+45", "TA-200", "TA0", "TA120", " ", "u", "f"};
  for (int i = 0; i < 40; ++i) {
    std::string sh;
    for (int j = 1 + pick(40); j > 0; --j) {
      sh += parts[pick(19)];
      if (pick(3)) sh += std::to_string(pick(18));
    }
    if (i % 10 == 9) sh += "C2R3";  // not movable: interpreted every time
    shapes.push_back(sh);
  }
  // One cache serves every trial, so a shape is drawn again from what was remembered at another
  // position.
  shape_cache cache;
  // Neither screen is cleared between trials, so a pixel set wrongly is caught at once, and colour
  // 0 is tested over earlier drawing.
  screen with_cache, without;
  with_cache.set_mode(screen_mode::graphics);
  without.set_mode(screen_mode::graphics);
  const int scales[] = {8, 10, 14, 16};
  const int angles[] = {0, -45, 15, 180};
  for (int trial = 0; trial < 3000; ++trial) {
    pen start;
    start.x = pick(420) - 50 + pick(4) * 0.25;
    start.y = pick(320) - 60 + pick(8) * 0.125;
    // Every seventh trial starts far to the right of the screen, where the pen must still end
    // exactly as in the interpreted run.
    if (trial % 7 == 0) start.x += 20000;
    start.scale = scales[pick(4)];
    start.angle = angles[pick(4)];
    start.colour = pick(4);
    start.blank = pick(10) == 0;
    const std::string& shape = shapes[static_cast<std::size_t>(pick(40))];
    pen a = start, b = start;
    run_draw_macro(with_cache, a, {"X", shape}, nullptr, &cache);
    run_draw_macro(without, b, {"X", shape});
    ASSERT_EQ(a.x, b.x) << shape;
    ASSERT_EQ(a.y, b.y) << shape;
    ASSERT_EQ(a.scale, b.scale) << shape;
    ASSERT_EQ(a.angle, b.angle) << shape;
    ASSERT_EQ(a.blank, b.blank) << shape;
    ASSERT_EQ(a.colour, b.colour) << shape;
    ASSERT_TRUE(with_cache.pixels() == without.pixels()) << shape << " trial " << trial;
  }
  // Only 36 of the 40 shapes can be remembered, so more entries than that show that one text is
  // kept separately for different starting states.
  EXPECT_GT(cache.entries.size(), 36u);
}

// A shape far larger than the screen is remembered by the pixels the screen can show, and
// the cache's bytes stay bounded however many such shapes come; drawing stays exact.
TEST(DrawMacro, RememberedShapesKeepOnlyWhatTheScreenCanShow) {
  struct c {
    std::string shape;
    std::size_t most_bytes;  // for this one shape
  };
  std::string zigzag = "S255";
  for (int i = 0; i < 40; ++i) zigzag += "R999999L999999";
  // S255R999999 is about 64 million pixels long (999999 * 255 / 4), yet may take no more than 8192
  // bytes. The zigzag passes over the same row 80 times and gets a larger limit.
  const std::vector<c> cases = {
      {"S255R999999", 8 << 10},
      {"S255E999999", 8 << 10},
      {"S255TA+33U999999", 8 << 10},
      {zigzag, 256 << 10},
      {"S255R999BD1L999BD1R999", 64 << 10},
  };
  for (const c& t : cases) {
    shape_cache cache;
    screen with_cache, without;
    with_cache.set_mode(screen_mode::graphics);
    without.set_mode(screen_mode::graphics);
    // The four starts share one cache, so the limit checked afterwards covers whatever they leave
    // in it together. 20.25 and 319.5 add starts between pixels.
    for (const double x : {160.0, 0.0, 319.5, 20.25}) {
      pen a, b;
      a.x = b.x = x;
      run_draw_macro(with_cache, a, {"X", t.shape}, nullptr, &cache);
      run_draw_macro(without, b, {"X", t.shape});
      ASSERT_EQ(a.x, b.x) << t.shape;
      ASSERT_EQ(a.y, b.y) << t.shape;
      ASSERT_TRUE(with_cache.pixels() == without.pixels()) << t.shape << " at " << x;
    }
    EXPECT_LE(cache.bytes, t.most_bytes) << t.shape;
  }

  shape_cache cache;
  screen s;
  s.set_mode(screen_mode::graphics);
  // Each text is new, so nothing is reused and the cache is under constant pressure. The limit is
  // checked after every run, not just at the end.
  for (int i = 0; i < 3000; ++i) {
    pen p;
    run_draw_macro(s, p, {"X", "S255R" + std::to_string(1000 + i) + "D999U999L999"}, nullptr,
                   &cache);
    ASSERT_LE(cache.bytes, shape_cache::most_bytes);
  }
}

// A mirrored run sets the mirror image of the pixels a plain run sets, text by text, through
// the cache or not, cut by the edges or not, and leaves the pen where the plain run does.
TEST(DrawMacro, MirroredRunsDrawTheMirrorImage) {
  std::mt19937 rng(2412);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* parts[] = {"U",  "D",  "L",  "R",    "E",        "F",       "G",      "H",
                         "BU", "BE", "S8", "S14",  "TA+45",    "TA-200",  "TA0",    " ",
                         "C0", "C3", "C1", "M0,0", "M319,199", "M500,20", "M40,300"};
  constexpr int part_count = sizeof parts / sizeof parts[0];
  std::vector<std::string> shapes;
  for (int i = 0; i < 30; ++i) {
    std::string sh;
    for (int j = 1 + pick(30); j > 0; --j) {
      // Odd shapes draw from the first 16 parts only, which hold no C or M; even ones may use all
      // 23.
      sh += parts[pick(i % 2 ? 16 : part_count)];  // half of them movable, so remembered
      if (pick(3)) sh += std::to_string(pick(60));
    }
    shapes.push_back(sh);
  }
  shape_cache cache;
  screen plain, mirrored, mirrored_cached;
  for (screen* s : {&plain, &mirrored, &mirrored_cached}) s->set_mode(screen_mode::graphics);
  for (int trial = 0; trial < 2000; ++trial) {
    pen start;
    start.x = pick(480) - 80 + pick(4) * 0.25;
    start.y = pick(320) - 60;
    start.scale = 4 + pick(12);
    start.colour = pick(4);
    const std::string& shape = shapes[static_cast<std::size_t>(pick(30))];
    pen a = start, b = start, c = start;
    run_draw_macro(plain, a, {"X", shape});
    run_draw_macro(mirrored, b, {"X", shape}, nullptr, nullptr, true);
    run_draw_macro(mirrored_cached, c, {"X", shape}, nullptr, &cache, true);
    // Mirroring concerns the pixels only. The pen stays in unmirrored coordinates, so a later text
    // can go on from it in either mode.
    for (const pen* q : {&b, &c}) {
      ASSERT_EQ(q->x, a.x) << shape;
      ASSERT_EQ(q->y, a.y) << shape;
      ASSERT_EQ(q->colour, a.colour) << shape;
    }
    ASSERT_TRUE(mirrored.pixels() == mirrored_cached.pixels()) << shape << " trial " << trial;
    // Column 0 pairs with column 319, and x with 319 - x. Colours are compared as well as lit
    // positions.
    for (int y = 0; y < screen::height; ++y)
      for (int x = 0; x < screen::width; ++x)
        ASSERT_EQ(mirrored.pixel(x, y), plain.pixel(screen::width - 1 - x, y))
            << shape << " trial " << trial << " at " << x << "," << y;
  }
  // Makes sure the cached runs really went through remembered shapes, since an unused cache would
  // pass every comparison above.
  EXPECT_GT(cache.entries.size(), 10u);
  int lit = 0, asymmetric = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x) {
      lit += plain.pixel(x, y) != 0;
      asymmetric += plain.pixel(x, y) != mirrored.pixel(x, y);
    }
  EXPECT_GT(lit, 1000);
  EXPECT_GT(asymmetric, 1000) << "a picture its own mirror image proves nothing";
}

}  // namespace
}  // namespace kolvari
