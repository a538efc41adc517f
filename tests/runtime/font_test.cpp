/*
 * Sends character codes through glyph() and checks the shape that comes back: which codes have
 * pixels, that the printable ones all differ, and which rows and columns a character may use. A
 * glyph is a set of eight-pixel rows with row 0 at the top, and bit 0 of a row is its rightmost
 * pixel, column 7.
 */
#include "runtime/font.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using kolvari::glyph;
using kolvari::glyph_rows;

bool is_empty(const glyph_rows& g) {
  for (auto row : g)
    if (row != 0) return false;
  return true;
}

std::string name(int code) {
  return "code " + std::to_string(code) + " '" + char(code) + "'";
}

// Characters allowed to reach column 7, so a run of them joins up.
constexpr std::string_view touches_right = "_";

// Characters allowed to use row 7, below the baseline.
constexpr std::string_view below_baseline = ",;_gjpqy|";

TEST(Font, PrintableGlyphsHavePixels) {
  for (int code = 33; code <= 126; ++code)
    EXPECT_FALSE(is_empty(glyph(static_cast<char>(code)))) << name(code);
}

TEST(Font, SpaceAndNonPrintableCodesAreEmpty) {
  // Where char is signed, 128, 200 and 255 reach glyph() as negative values, and they too must
  // give an empty glyph.
  for (int code : {0, 9, 10, 31, 32, 127, 128, 200, 255})
    EXPECT_TRUE(is_empty(glyph(static_cast<char>(code)))) << "code " << code;
}

TEST(Font, PrintableGlyphsAreAllDifferent) {
  // Starts at 32, so a printable glyph that came out blank would also clash with space here.
  for (int a = 32; a <= 126; ++a)
    for (int b = a + 1; b <= 126; ++b)
      EXPECT_NE(glyph(static_cast<char>(a)), glyph(static_cast<char>(b)))
          << name(a) << " vs " << name(b);
}

TEST(Font, RightColumnStaysBlank) {
  for (int code = 32; code <= 126; ++code) {
    const bool allowed = touches_right.find(static_cast<char>(code)) != std::string_view::npos;
    bool uses = false;
    for (auto row : glyph(static_cast<char>(code))) uses |= (row & 1) != 0;
    // Equality works both ways: an underscore that stops short of column 7 fails just as a letter
    // that reaches it does.
    EXPECT_EQ(uses, allowed) << name(code);
  }
}

TEST(Font, OnlyDescendersUseBottomRow) {
  for (int code = 32; code <= 126; ++code) {
    const bool allowed = below_baseline.find(static_cast<char>(code)) != std::string_view::npos;
    EXPECT_EQ(glyph(static_cast<char>(code))[7] != 0, allowed) << name(code);
  }
}

// Each group must fill exactly the rows from `top` down to the baseline.
struct Band {
  std::string_view chars;
  int top;
};

TEST(Font, LettersAndDigitsSitOnTheBaseline) {
  // The letters f, i, j and t are in no band, so this test sets no height for them.
  const Band bands[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0},
      {"bdhkl", 0},
      {"acemnorsuvwxz", 2},
      {"gpqy", 2},
  };
  for (const auto& band : bands)
    for (char c : band.chars) {
      const glyph_rows& g = glyph(c);
      for (int row = 0; row < band.top; ++row) EXPECT_EQ(g[row], 0) << "'" << c << "' row " << row;
      EXPECT_NE(g[band.top], 0) << "'" << c << "' top row " << band.top;
      // Row 6 is the baseline; row 7 lies below it and is checked in OnlyDescendersUseBottomRow.
      EXPECT_NE(g[6], 0) << "'" << c << "' baseline";
    }
}

}  // namespace
