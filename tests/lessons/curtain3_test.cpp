#include "lessons/curtain3/curtain3.h"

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

TEST(Curtain3, HasItsSigns) {
  const lesson_description& l = curtain3_lesson();
  ASSERT_EQ(l.signs.size(), 7u);
  EXPECT_EQ(l.word_count, 7);
}

TEST(Curtain3, EachSignsHoldsPassesFigureAndWhatItLeaves) {
  const curtain_sign cases[] = {
      {"ACT", 4, "C0M135,130C3", 2, 1, 1},     {"DRAMA", 4, "C0M150,130C3", 2, 1, 1},
      {"COMEDY", 4, "C0M170,120C3", 2, 1, 1},  {"TRAGEDY", 2, "C0M150,110C3", 1, 1, 1},
      {"PROGRAM", 4, "C0M125,110C3", 1, 0, 0}, {"AUDIENCE", 2, "C0S14M135,150C3", 1, 1, 1},
      {"BALLET", 4, "C0M155,130C3", 2, 1, 1},
  };
  expect_curtain_signs("CURTAIN3", curtain3_lesson(), cases);
}

// The head comes first; AUDIENCE's torso is a text of its own, so the pen goes straight from
// the head to the torso's anchor; the others pass below the screen first. PROGRAM has no
// figure: its first text after the engine's "S14" shows the flat hand at scale 10.
TEST(Curtain3, HowEachSignBegins) {
  const std::string below = std::string("C0M120,220C3") + figure_text::TORSO;
  for (int k = 1; k <= 7; ++k) {
    const auto draws =
        draw_texts(run_headless("CURTAIN3", std::to_string(k) + "{ESC}", {.mode = 3}));
    ASSERT_GE(draws.size(), 4u) << k;
    EXPECT_EQ(draws[0], "S14") << k;
    if (k == 5) {
      EXPECT_EQ(draws[1].rfind("C0M165,120C3S10", 0), 0u);
      continue;
    }
    EXPECT_EQ(draws[1], "C0M185,100C3S16") << k;
    if (k == 6)
      EXPECT_EQ(draws[3], figure_text::TORSO);
    else
      EXPECT_EQ(draws[3].rfind(below, 0), 0u) << k;
  }
}

TEST(Curtain3, ProgramLeavesNothingOnTheScreen) {
  const pictures p = sign_pictures(curtain3_lesson(), 5);
  EXPECT_TRUE(std::all_of(p.end.pixels().begin(), p.end.pixels().end(),
                          [](std::uint8_t c) { return c == 0; }));
}

// A test shows a sign again over what it left, without the engine's "S14": every sign sets
// its own scales and turns back to 0, so it draws the same.
TEST(Curtain3, SignsDrawTheSameWhateverScaleCameBefore) {
  for (int k = 1; k <= 7; ++k) {
    const pictures at_14 = sign_pictures(curtain3_lesson(), k);
    for (const char* before : {"S8", "S10", "S18"}) {
      const pictures p = sign_pictures(curtain3_lesson(), k, before);
      EXPECT_TRUE(p.first_hold.pixels() == at_14.first_hold.pixels()) << k << " " << before;
      EXPECT_TRUE(p.end.pixels() == at_14.end.pixels()) << k << " " << before;
    }
  }
}

TEST(Curtain3, EveryHandOverGoesToFoyer) {
  // Ten questions answered 0 twice each (always wrong), then N or n at the play-again question.
  const std::string game_n = std::string(20, '0') + "n{ENTER}";
  const std::string game_empty_then_n = std::string(20, '0') + "{ENTER}N{ENTER}";
  const way_out cases[] = {
      {"{ESC}", 3},  {"5{ESC}", 3},       {"{ESC}", 2},
      {"0{ESC}", 1}, {game_n, 1}, {game_empty_then_n, 2},
  };
  expect_hand_overs_to("CURTAIN3", "FOYER", cases);
}

// Every question answered wrong twice: the score screen lists each question's word.
TEST(Curtain3, MissedWordsAreListedAsWritten) {
  const char* words[] = {"", "ACT", "DRAMA", "COMEDY", "TRAGEDY", "PROGRAM", "AUDIENCE", "BALLET"};
  const auto run = run_headless("CURTAIN3", std::string(20, '0'), {.mode = 2});
  std::vector<int> picks;
  for (const std::string& n : run.args_of("print_number"))
    if (n.size() > 4 && n.substr(n.size() - 4) == " eol") picks.push_back(std::stoi(n));
  ASSERT_EQ(picks.size(), 10u);
  const screen& s = run.final_screen();
  for (int q = 0; q < 10; ++q) {
    const std::string word = words[picks[static_cast<std::size_t>(q)]];
    EXPECT_EQ(s.row_text(5 + q), std::string(9, ' ') + word + std::string(31 - word.size(), ' '))
        << q;
  }
}

}  // namespace
}  // namespace kolvari
