/*
 * Calls show_letter directly on a headless machine, without running a program, and measures the
 * outcome on the screen, the pen and the clock. Two of the tests walk the whole letter table from
 * index 1, which is A, and each case gets a fresh machine so that pixels, pen position and time
 * start from the same state.
 */
#include "alphabet/letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontends/headless/headless.h"
#include "tests/alphabet/hand_pixels.h"

namespace kolvari {
namespace {

using testing::hand_pixels;

// Members are built in the order they are declared, so front must stay above rt, which is
// constructed from it.
struct machine {
  headless_frontend front;
  services rt{front};
  machine() { rt.set_screen_mode(screen_mode::graphics); }
};

// These hands start at x = 150, the others at the centre, x = 160. J and Z come back to their
// first place after the motion, so the final screen can be measured from there.
bool starts_left(char letter) { return letter == 'I' || letter == 'J' || letter == 'Z'; }

// What the table promises of every hand, measured on the screen and on the pen.
TEST(ShowLetter, EveryHandStandsAboveItsStartAndEndsToItsRight) {
  constexpr double unit = 3.5;  // at scale 14
  for (int k = 1; k <= letter_count; ++k) {
    const char letter = static_cast<char>('A' + k - 1);
    SCOPED_TRACE(std::string("letter ") + letter);
    machine m;
    show_letter(m.rt, k, std::string(1, letter), 1);
    const int sx = starts_left(letter) ? 150 : 160, sy = 100;
    const auto hand = hand_pixels(m.rt.current_screen());
    ASSERT_FALSE(hand.empty());
    // The limits start beyond any pixel of the screen, so the first pixel of the hand sets all
    // four.
    int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
    for (const auto& [x, y] : hand) {
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    EXPECT_LT(min_x, sx);
    EXPECT_GT(max_x, sx);
    EXPECT_LT(min_y, sy);
    // F alone reaches below its start, by at most one unit: 100 + 3.5 rounds to 104.
    if (letter == 'F') {
      EXPECT_GT(max_y, sy);
      EXPECT_LE(max_y, std::lround(sy + unit));
    } else {
      EXPECT_LE(max_y, sy);
    }
    const pen& p = m.rt.drawing_pen();
    EXPECT_GE(p.x - sx, 5 * unit);
    EXPECT_LE(p.x - sx, 11 * unit);
    EXPECT_LE(std::fabs(p.y - sy), 2 * unit);
    EXPECT_EQ(p.colour, 3);
    EXPECT_EQ(p.scale, 14);
  }
}

TEST(ShowLetter, PrintsTheTextUnderTheHandAndHoldsOnlyForMotion) {
  struct hold_case {
    int k;
    double hold;
    int pauses;
  };
  // Indexes 1 and 9, A and I, stand still and take no time whatever the hold. J (10) pauses three
  // times and Z (26) five, so J with a hold of 5 takes 15 seconds.
  for (const hold_case c : {hold_case{1, 5, 0}, hold_case{9, 5, 0}, hold_case{10, 1, 3},
                            hold_case{10, 5, 3}, hold_case{26, 1, 5}, hold_case{26, 5, 5}}) {
    SCOPED_TRACE("letter index " + std::to_string(c.k));
    machine m;
    m.rt.locate(3, 3);
    m.rt.print_text("OLD", line::end);
    const double start = m.rt.now();
    show_letter(m.rt, c.k, std::string(1, static_cast<char>(64 + c.k)), c.hold);
    EXPECT_DOUBLE_EQ(m.rt.now() - start, c.pauses * c.hold);
    const screen& s = m.rt.current_screen();
    // 21 blanks, the letter and 18 blanks fill the row's 40 columns, so nothing else may stand
    // beside the letter.
    EXPECT_EQ(s.row_text(20), std::string(21, ' ') + static_cast<char>(64 + c.k) +
                                  std::string(18, ' '));
    EXPECT_EQ(s.row_text(3), std::string(40, ' '));  // cleared first
    EXPECT_EQ(s.row(), 21);
  }
}

TEST(ShowLetter, AnIndexWithoutALetterDrawsNoHand) {
  // 0 and 27 are the nearest indexes outside the table.
  for (int k : {0, 27, -5, 1000}) {
    machine m;
    show_letter(m.rt, k, "?", 1);
    EXPECT_TRUE(hand_pixels(m.rt.current_screen()).empty()) << k;
    EXPECT_DOUBLE_EQ(m.rt.now(), 0) << k;
  }
}

// A double letter's second hand: the same pixels at every place of its motion, moved right.
TEST(ShowLetter, AnOffsetMovesEveryHandAndItsMotionToTheRight) {
  for (int k = 1; k <= letter_count; ++k) {
    SCOPED_TRACE(std::string("letter ") + static_cast<char>('A' + k - 1));
    for (const int dx : {6, 1, 20}) {
      SCOPED_TRACE(dx);
      machine plain, moved;
      std::vector<testing::pixel_set> plain_holds, moved_holds;
      // The callback records the hand during the motion. The plain hand is shifted by dx as it is
      // read, the other is drawn with the offset, so equal lists mean the same places in the same
      // order.
      show_letter(plain.rt, k, " ", 1,
                  [&] { plain_holds.push_back(hand_pixels(plain.rt.current_screen(), dx)); });
      show_letter(
          moved.rt, k, " ", 1,
          [&] { moved_holds.push_back(hand_pixels(moved.rt.current_screen())); }, dx);
      EXPECT_EQ(moved_holds, plain_holds);
      EXPECT_EQ(hand_pixels(moved.rt.current_screen()), hand_pixels(plain.rt.current_screen(), dx));
      EXPECT_DOUBLE_EQ(moved.rt.drawing_pen().x, plain.rt.drawing_pen().x + dx);
      EXPECT_DOUBLE_EQ(moved.rt.now(), plain.rt.now());
    }
  }
}

}  // namespace
}  // namespace kolvari
