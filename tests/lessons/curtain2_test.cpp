#include "lessons/curtain2/curtain2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/engine.h"
#include "lesson/figure.h"
#include "frontends/headless/headless.h"
#include "tests/lessons/sign_checks.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using namespace testing;

TEST(Curtain2, HasItsSigns) {
  const lesson_description& l = curtain2_lesson();
  ASSERT_EQ(l.signs.size(), 7u);
  EXPECT_EQ(l.word_count, 7);
}

TEST(Curtain2, EachSignsHoldsPassesFigureAndWhatItLeaves) {
  const curtain_sign cases[] = {
      {"IMPROVISE", 4, "C0M150,150C3", 2, 1, 1}, {"SCENE", 3, "C0M150,120C3", 1, 1, 1},
      {"ROLE", 2, "C0M210,145C3", 1, 1, 1},      {"SCRIPT", 5, "C0M155,140S10C3", 1, 3, 2},
      {"COSTUME", 2, "C0M160,170C3", 1, 1, 1},   {"MAKE UP", 4, "C0M130,120C3", 2, 1, 1},
      {"REHEARSE", 4, "C0M150,150C3", 2, 1, 1},
  };
  expect_curtain_signs("CURTAIN2", curtain2_lesson(), cases);
}

// A test shows a sign again over what it left, without the engine's "S14": every sign sets
// its own scales, so it draws the same.
TEST(Curtain2, SignsDrawTheSameWhateverScaleCameBefore) {
  for (int k = 1; k <= 7; ++k) {
    const pictures at_14 = sign_pictures(curtain2_lesson(), k);
    for (const char* before : {"S8", "S10", "S18"}) {
      const pictures p = sign_pictures(curtain2_lesson(), k, before);
      EXPECT_TRUE(p.first_hold.pixels() == at_14.first_hold.pixels()) << k << " " << before;
      EXPECT_TRUE(p.end.pixels() == at_14.end.pixels()) << k << " " << before;
    }
  }
}

TEST(Curtain2, RoleCirclesThroughTenPointsAndComesToRest) {
  const auto run = run_headless("CURTAIN2", "3{ESC}", {.mode = 3});
  const auto draws = draw_texts(run);
  std::vector<std::string> points;
  std::size_t last_show = 0;
  for (std::size_t i = 1; i < draws.size(); ++i)
    if (draws[i] == "C3") {
      points.push_back(draws[i - 1]);
      last_show = i;
    }
  const std::vector<std::string> expected = {
      "C0M160,140", "C0M155,149", "C0M150,150", "C0M145,149", "C0M140,140",
      "C0M140,140", "C0M145,131", "C0M150,130", "C0M155,131", "C0M160,140",
  };
  EXPECT_EQ(points, expected);

  // After the circle: one erase from the centre, then the hand shown at rest and held.
  const auto centre = std::find_if(draws.begin(), draws.end(), [](const std::string& d) {
    return d.rfind("M150,140  ", 0) == 0;
  });
  ASSERT_NE(centre, draws.end());
  EXPECT_GT(centre - draws.begin(), static_cast<long>(last_show));
  EXPECT_EQ(starting_with(draws, "M150,140  "), 1);
  ASSERT_NE(std::next(centre), draws.end());
  EXPECT_EQ(std::next(centre)->rfind("C0M160,140C3", 0), 0u);

  // Nothing of the circle is held: its two pauses stand before and after it.
  std::vector<std::string> order;
  for (const auto& l : run.trace)
    if (l.event == "pause" || (l.event == "draw" && l.args == "\"C3\"")) order.push_back(l.event);
  ASSERT_EQ(order.size(), 12u);
  EXPECT_EQ(order.front(), "pause");
  EXPECT_EQ(order.back(), "pause");
}

TEST(Curtain2, EveryHandOverGoesToFoyer) {
  // Ten questions answered 0 twice each (always wrong), then N or n at the play-again question.
  const std::string game_n = std::string(20, '0') + "n{ENTER}";
  const std::string game_yes_then_n = std::string(20, '0') + "YES{ENTER}N{ENTER}";
  const way_out cases[] = {
      {"{ESC}", 3},  {"6{ESC}", 3},       {"{ESC}", 2},
      {"0{ESC}", 1}, {game_n, 2}, {game_yes_then_n, 0},
  };
  expect_hand_overs_to("CURTAIN2", "FOYER", cases);
}

// Every question answered wrong twice: the score screen lists each question's word on its
// own row, MAKE UP with its inner blank.
TEST(Curtain2, MissedWordsAreListedAsWritten) {
  const char* words[] = {"",       "IMPROVISE", "SCENE",   "ROLE",
                         "SCRIPT", "COSTUME",   "MAKE UP", "REHEARSE"};
  const auto run = run_headless("CURTAIN2", std::string(20, '0'), {.mode = 2});
  std::vector<int> picks;
  for (const std::string& n : run.args_of("print_number"))
    if (n.size() > 4 && n.substr(n.size() - 4) == " eol") picks.push_back(std::stoi(n));
  ASSERT_EQ(picks.size(), 10u);
  ASSERT_NE(std::find(picks.begin(), picks.end(), 6), picks.end()) << "MAKE UP was asked";
  const screen& s = run.final_screen();
  EXPECT_EQ(s.row_text(1).substr(0, 21), "         YOUR SCORE =");
  EXPECT_NE(s.row_text(1).find("0 OUT OF 10."), std::string::npos);
  EXPECT_EQ(s.row_text(3).substr(9, 12), "MISSED WERE:");
  for (int q = 0; q < 10; ++q) {
    const std::string row = s.row_text(5 + q);
    const std::string word = words[picks[static_cast<std::size_t>(q)]];
    EXPECT_EQ(row, std::string(9, ' ') + word + std::string(31 - word.size(), ' ')) << q;
  }
}

}  // namespace
}  // namespace kolvari
