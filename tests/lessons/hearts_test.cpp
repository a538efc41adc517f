#include "lessons/hearts/hearts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lesson/figure.h"
#include "frontends/headless/headless.h"
#include "tests/lessons/sign_checks.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using namespace testing;

// The points the hand is shown at, read from the draws that carry it to a point and show it.
std::vector<std::pair<int, int>> shown_points(const std::vector<std::string>& draws,
                                              const std::string& hand) {
  std::vector<std::pair<int, int>> out;
  for (const std::string& d : draws) {
    int x = 0, y = 0, used = 0;
    if (std::sscanf(d.c_str(), "\"C0M%d,%dC3%n", &x, &y, &used) == 2 && used > 0 &&
        d.compare(static_cast<std::size_t>(used), hand.size(), hand) == 0)
      out.emplace_back(x, y);
  }
  return out;
}

TEST(Hearts, HasItsSigns) {
  const lesson_description& l = hearts_lesson();
  ASSERT_EQ(l.signs.size(), 8u);
}

TEST(Hearts, EachSignsHoldsPassesAndWhatItLeaves) {
  struct c {
    const char* word;
    std::size_t pauses, holds;
    long first_frame;  // passes; a circle starts and ends at its rightmost point
    bool hands_stay;
  };
  const c cases[] = {
      {"LOVE", 1, 0, 1, true},    {"ANGRY", 0, 22, 2, false}, {"SAD", 2, 0, 1, false},
      {"HAPPY", 6, 0, 3, false},  {"HURT", 6, 0, 3, false},   {"PROUD", 2, 0, 1, false},
      {"AFRAID", 3, 0, 1, false}, {"SORRY", 0, 22, 2, false},
  };
  const lesson_description& l = hearts_lesson();
  for (int k = 1; k <= 8; ++k) {
    const c& t = cases[k - 1];
    const sign_script& s = l.signs[k - 1];
    ASSERT_STREQ(s.word, t.word);
    const auto run = run_headless("HEARTS", std::to_string(k) + "{ESC}", {.mode = 3});
    EXPECT_EQ(run.count("pause"), t.pauses) << t.word;
    for (const std::string& p : run.args_of("pause")) EXPECT_EQ(p, "2") << t.word;
    EXPECT_EQ(run.count("hold"), t.holds) << t.word;
    for (const std::string& h : run.args_of("hold")) EXPECT_EQ(h, "0.05") << t.word;
    EXPECT_EQ(first_frame_shows(s, run.args_of("draw")), t.first_frame) << t.word;
    EXPECT_EQ(pixels_beyond_figure(l, s) > 0, t.hands_stay) << t.word;
  }
}

// Once clockwise round (150,140) from its rightmost point: the lower half right to left,
// the upper half left to right, the leftmost point twice; then erased from the centre.
TEST(Hearts, AngryAndSorryCircleThroughTwentyTwoPoints) {
  std::vector<std::pair<int, int>> expected;
  for (int x = 5; x >= -5; --x)
    expected.emplace_back(150 + x, static_cast<int>(std::lround(140 + std::sqrt(25.0 - x * x))));
  for (int x = -5; x <= 5; ++x)
    expected.emplace_back(150 + x, static_cast<int>(std::lround(140 - std::sqrt(25.0 - x * x))));
  const lesson_description& l = hearts_lesson();
  for (int k : {2, 8}) {
    const sign_script& s = l.signs[static_cast<std::size_t>(k - 1)];
    const std::string hand = shape_value(s, HAND_A);
    const auto run = run_headless("HEARTS", std::to_string(k) + "{ESC}", {.mode = 3});
    const auto draws = run.args_of("draw");
    EXPECT_EQ(shown_points(draws, hand), expected) << s.word;
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back(), "\"M150,140" + hand + "\"") << s.word;
    // Each show is held, then erased from the same point before the next.
    const auto& tr = run.trace;
    for (std::size_t i = 0; i < tr.size(); ++i) {
      if (tr[i].event != "hold") continue;
      ASSERT_GT(i, 0u);
      ASSERT_LT(i + 1, tr.size());
      // "\"C0M" and a point of two three-digit coordinates, then C3 to show or the hand to erase
      EXPECT_EQ(tr[i - 1].args.substr(11, 2), "C3") << s.word << " shows before the hold";
      EXPECT_EQ(tr[i + 1].args.substr(0, 11), tr[i - 1].args.substr(0, 11)) << s.word;
      EXPECT_EQ(tr[i + 1].args.find("C3"), std::string::npos) << s.word << " erases after it";
    }
  }
}

TEST(Hearts, CircleHoldsEndAcrossMidnight) {
  const auto run = run_headless(
      "HEARTS", "2{ESC}", {.mode = 3, .clock = parse_clock("23:59:59.99"), .max_seconds = 60});
  EXPECT_EQ(run.result.reason, "keys-exhausted");
  EXPECT_EQ(run.count("hold"), 22u);
  EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"ANNEX"}) << "the sign completed";
  // The first hold starts before midnight and still lasts its 0.05 s, no longer.
  const auto& tr = run.trace;
  const auto hold = std::find_if(tr.begin(), tr.end(),
                                 [](const testing::trace_line& l) { return l.event == "hold"; });
  ASSERT_NE(hold, tr.end());
  ASSERT_NE(std::next(hold), tr.end());
  EXPECT_LT(hold->t, 0.01);
  EXPECT_GE(std::next(hold)->t - hold->t, 0.0499);
  EXPECT_LT(std::next(hold)->t - hold->t, 0.06);
}

// HURT changes no scale and draws no figure: every repeat, as in a test waiting for its
// answer, draws over the last one exactly.
TEST(Hearts, HurtShownAgainWithoutClearingLooksTheSame) {
  const lesson_description& l = hearts_lesson();
  const sign_script& hurt = l.signs[4];
  ASSERT_STREQ(hurt.word, "HURT");
  sign_script twice = hurt;
  const int n = static_cast<int>(hurt.steps.size());
  twice.steps.insert(twice.steps.end(), hurt.steps.begin(), hurt.steps.end());
  for (std::size_t i = hurt.steps.size(); i < twice.steps.size(); ++i)
    if (twice.steps[i].what == action::repeat) twice.steps[i].first += n, twice.steps[i].last += n;
  ASSERT_EQ(script_problems(twice), std::vector<std::string>{});
  EXPECT_TRUE(picture_of(l, twice).pixels() == picture_of(l, hurt).pixels());
}

TEST(Hearts, WrongFirstAnswerPausesTwoSecondsBeforeTheSignAgain) {
  const auto run = run_headless("HEARTS", "0", {.mode = 1});
  const auto& tr = run.trace;
  const auto again = std::find_if(tr.begin(), tr.end(), [](const testing::trace_line& l) {
    return l.event == "print" && l.args == "\"TRY AGAIN.\" eol";
  });
  ASSERT_NE(again, tr.end());
  ASSERT_NE(std::next(again), tr.end());
  EXPECT_EQ(std::next(again)->event, "pause");
  EXPECT_EQ(std::next(again)->args, "2");
}

TEST(Hearts, EveryHandOverGoesToAnnex) {
  // Ten questions answered 0 twice each (always wrong), then N at the play-again question.
  const std::string whole_game = std::string(20, '0') + "N{ENTER}";
  const way_out cases[] = {
      {"{ESC}", 3}, {"8{ESC}", 3}, {"{ESC}", 1}, {"0{ESC}", 2}, {whole_game, 1},
  };
  expect_hand_overs_to("HEARTS", "ANNEX", cases);
}

}  // namespace
}  // namespace kolvari
