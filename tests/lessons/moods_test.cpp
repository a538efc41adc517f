#include "lessons/moods/moods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "frontends/headless/headless.h"
#include "tests/lessons/sign_checks.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using namespace testing;

TEST(Moods, HasItsSigns) {
  const lesson_description& l = moods_lesson();
  ASSERT_EQ(l.signs.size(), 8u);
}

TEST(Moods, EachSignsHoldsPassesAndWhatItLeaves) {
  struct c {
    const char* word;
    std::size_t pauses;
    long first_frame;  // passes; FRUSTRATED comes back to its small first frame once more
  };
  const c cases[] = {
      {"EMBARRASSED", 4, 2},  {"RELIEVED", 2, 1}, {"JEALOUS", 2, 1},     {"SURPRISED", 2, 1},
      {"ENTHUSIASTIC", 4, 2}, {"CURIOUS", 4, 2},  {"DISCOURAGED", 2, 1}, {"FRUSTRATED", 3, 2},
  };
  const lesson_description& l = moods_lesson();
  for (int k = 1; k <= 8; ++k) {
    const c& t = cases[k - 1];
    const sign_script& s = l.signs[k - 1];
    ASSERT_STREQ(s.word, t.word);
    const auto run = run_headless("MOODS", std::to_string(k) + "{ESC}", {.mode = 3});
    EXPECT_EQ(run.count("pause"), t.pauses) << t.word;
    for (const std::string& p : run.args_of("pause")) EXPECT_EQ(p, "2") << t.word;
    EXPECT_EQ(run.count("hold"), 0u) << t.word;
    EXPECT_EQ(first_frame_shows(s, run.args_of("draw")), t.first_frame) << t.word;
    EXPECT_EQ(pixels_beyond_figure(l, s), 0) << t.word << " leaves a hand";
  }
}

// The scale a draw-macro text leaves, or `before` when it sets none.
int scale_after(const std::string& text, int before) {
  static const std::regex scale_command("[Ss] *([0-9]+)");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), scale_command);
       m != std::sregex_iterator(); ++m)
    before = std::stoi((*m)[1]);
  return before;
}

// The first hand of every sign comes out at the scale its own frame sets, so a sign shown
// again over whatever the last one left (a test waiting for its answer) looks the same.
TEST(Moods, FirstHandFrameSetsItsOwnScale) {
  const lesson_description& l = moods_lesson();
  for (int k = 1; k <= 8; ++k) {
    const sign_script& s = l.signs[k - 1];
    const auto run = run_headless("MOODS", std::to_string(k) + "{ESC}", {.mode = 3});
    bool seen = false;
    for (const std::string& d : run.args_of("draw")) {
      std::size_t at = std::string::npos;
      std::string hand;
      for (const shape_entry& e : s.shapes) {
        const std::string v = shape_value(s, e.name);
        const std::size_t i = d.find(v);
        if (i < at) at = i, hand = v;
      }
      if (at == std::string::npos) continue;
      // The scale in force when the first hand starts, counting a scale it begins with.
      const std::string lead = hand.substr(0, hand.find_first_not_of("Ss0123456789 "));
      const int scale = scale_after(d.substr(0, at) + lead, -1);
      EXPECT_TRUE(scale == 8 || scale == 10 || scale == 12) << s.word << ": " << scale;
      seen = true;
      break;
    }
    EXPECT_TRUE(seen) << s.word;
  }
}

TEST(Moods, TheHeadLeavesScaleFourteen) {
  const auto run = run_headless("MOODS", "1{ESC}", {.mode = 3});
  const auto draws = run.args_of("draw");
  ASSERT_GE(draws.size(), 2u);
  // The engine's "S14", then the head as one text that ends by setting scale 14 again.
  EXPECT_EQ(draws[1].rfind("\"C0M185,100C3S16", 0), 0u);
  EXPECT_EQ(draws[1].substr(draws[1].size() - 4), "S14\"");
}

TEST(Moods, WrongFirstAnswerPausesTwoSecondsBeforeTheSignAgain) {
  const auto run = run_headless("MOODS", "0", {.mode = 2});
  const auto& tr = run.trace;
  const auto again = std::find_if(tr.begin(), tr.end(), [](const testing::trace_line& l) {
    return l.event == "print" && l.args == "\"TRY AGAIN.\" eol";
  });
  ASSERT_NE(again, tr.end());
  ASSERT_NE(std::next(again), tr.end());
  EXPECT_EQ(std::next(again)->event, "pause");
  EXPECT_EQ(std::next(again)->args, "2");
  EXPECT_EQ(std::prev(again)->args, "5 10") << "at row 5, column 10";
  ASSERT_NE(std::next(again, 2), tr.end());
  EXPECT_EQ(std::next(again, 2)->event, "draw") << "the sign again";
}

TEST(Moods, EveryHandOverGoesToAnnex) {
  // Ten questions answered 0 twice each (always wrong), then N at the play-again question.
  const std::string whole_game = std::string(20, '0') + "n{ENTER}";
  const way_out cases[] = {
      {"{ESC}", 3}, {"4{ESC}", 3}, {"{ESC}", 2}, {"0{ESC}", 1}, {whole_game, 2},
  };
  expect_hand_overs_to("MOODS", "ANNEX", cases);
}

}  // namespace
}  // namespace kolvari
