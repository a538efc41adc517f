/*
 * Plays the TRAITS lesson through scripted keys on the headless front end, then checks the
 * recorded events and the final screen against the lesson's description. Each run starts afresh,
 * so its counts belong to the keys of that run alone. One test takes the signs one by one, another
 * the way out to ANNEX, the last the texts on the screen.
 */
#include "lessons/traits/traits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "frontends/headless/headless.h"
#include "tests/lessons/sign_checks.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using namespace testing;

TEST(Traits, HasItsSigns) {
  const lesson_description& l = traits_lesson();
  ASSERT_EQ(l.signs.size(), 8u);
}

TEST(Traits, EachSignsHoldsPassesAndWhatItLeaves) {
  struct c {
    const char* word;
    std::size_t pauses;
    long passes;
    bool torso_first;
  };
  const c cases[] = {
      {"BRIGHTER", 2, 1, true}, {"DARKER", 2, 1, true},   {"FASTER", 3, 1, false},
      {"SLOWER", 2, 1, false},  {"LOUDER", 2, 1, false},  {"LITTLE", 4, 2, false},
      {"BIG", 2, 1, false},     {"QUIETER", 3, 1, false},
  };
  const lesson_description& l = traits_lesson();
  // Keys count from 1 and both arrays from 0: key 6 reads cases[5], LITTLE, with 4 pauses and 2
  // passes.
  for (int k = 1; k <= 8; ++k) {
    const c& t = cases[k - 1];
    const sign_script& s = l.signs[k - 1];
    // Stops the test if the order differs, since the row's numbers would then be held against
    // another sign.
    ASSERT_STREQ(s.word, t.word);
    const auto run = run_headless("TRAITS", std::to_string(k) + "{ESC}");
    EXPECT_EQ(run.count("pause"), t.pauses) << t.word;
    for (const std::string& p : run.args_of("pause")) EXPECT_EQ(p, "2") << t.word;
    EXPECT_EQ(run.count("hold"), 0u) << t.word;
    const auto draws = run.args_of("draw");
    EXPECT_EQ(first_frame_shows(s, draws), t.passes) << t.word;
    // After the engine's "S14" comes the figure: the torso, or the head's move to (185,100).
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[1].find("C0M185,100C3S16") == std::string::npos, t.torso_first) << t.word;
    EXPECT_EQ(pixels_beyond_figure(l, s), 0) << t.word << " leaves a hand";
  }
}

TEST(Traits, AlwaysPractisesAndHandsModeThreeToAnnex) {
  for (float mode : {0.0f, 1.0f, 2.0f, 3.0f}) {
    // Key 6 is LITTLE, whose single showing makes the 4 pauses expected below.
    const auto run = run_headless("TRAITS", "6{ESC}", {.mode = mode});
    const auto starts = run.args_of("start");
    ASSERT_EQ(starts.size(), 2u) << mode;
    EXPECT_EQ(starts[1], "ANNEX mode=3") << mode;
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"ANNEX"}) << mode;
    // Practice: the sign once on the key, no test texts.
    EXPECT_EQ(run.count("pause"), 4u) << mode;
    for (const std::string& p : run.args_of("print")) {
      EXPECT_EQ(p.find("TRY AGAIN."), std::string::npos) << mode;
      EXPECT_EQ(p.find("CORRECT!"), std::string::npos) << mode;
    }
  }
}

TEST(Traits, LegendAndHintStandWhereTheLearnerReadsThem) {
  // Without {ESC} the run ends inside the lesson, so the final screen is still its own and not
  // ANNEX's.
  const auto run = run_headless("TRAITS", "9a0", {.mode = 3});
  const screen& s = run.final_screen();
  EXPECT_EQ(run.count("pause"), 0u) << "keys outside 0..8 show no sign";
  EXPECT_EQ(s.row_text(1).substr(0, 37), "1=BRIGHTER:2=DARKER:3=FASTER:4=SLOWER");
  // Rows count from 1 but substr from 0, so offset 2 is column 3.
  EXPECT_EQ(s.row_text(3).substr(2, 33), "5=LOUDER:6=LITTLE:7=BIG:8=QUIETER");
  EXPECT_EQ(s.row_text(22).substr(19, 21), "PRESS A NUMBER       ");
  EXPECT_EQ(s.row_text(23).substr(0, 17), "   <ESC> FOR MENU");
}

}  // namespace
}  // namespace kolvari
