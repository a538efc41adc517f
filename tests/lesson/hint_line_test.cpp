// The hint line: 38 characters from row 22, column 20, running on at row 23, so that
// "<ESC> FOR MENU" starts at row 23, column 4, in every lesson and in the alphabet test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace kolvari {
namespace {

TEST(HintLine, StandsAtRowTwentyTwoAndRunsOnToRowTwentyThree) {
  struct hint_case {
    const char* program;
    float mode;
    std::string hint;
  };
  const std::string press_the = "PRESS THE NUMBER        <ESC> FOR MENU";
  // The lessons are read in practice: in a test the sign has run by the first poll, and its
  // background-colour pen moves may cut through the text.
  const std::vector<hint_case> cases = {
      {"CURTAIN1", 3, press_the},
      {"CURTAIN2", 3, press_the},
      {"CURTAIN3", 3, press_the},
      {"TRAITS", 3, "PRESS A NUMBER          <ESC> FOR MENU"},
      {"MOODS", 3, press_the},
      {"HEARTS", 3, press_the},
      {"QUIZABC", 2, "TYPE THE LETTER         <ESC> FOR MENU"},
  };
  for (const hint_case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " mode " + std::to_string(c.mode));
    ASSERT_EQ(c.hint.size(), 38u);
    testing::run_setup setup;
    setup.mode = c.mode;
    const testing::headless_run run = testing::run_headless(c.program, "", setup);
    EXPECT_EQ(run.result.reason, "keys-exhausted");  // waiting for the first key
    const screen& s = run.final_screen();
    ASSERT_EQ(s.mode(), screen_mode::graphics);
    EXPECT_EQ(s.row_text(22).substr(19), c.hint.substr(0, 21));
    EXPECT_EQ(s.row_text(23).substr(0, 17), c.hint.substr(21));
    EXPECT_EQ(s.row_text(23).substr(3, 14), "<ESC> FOR MENU");
  }
}

}  // namespace
}  // namespace kolvari
