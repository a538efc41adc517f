#include <gtest/gtest.h>

#include "tests/alphabet/hand_pixels.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::trimmed_row;

using testing::hand_pixels;
using testing::headless_run;
using testing::run_headless;

const std::string speed_prompt = "SPEED DESIRED (1=SLOW,2=MED.3=FAST)";

// The run in short: '#' the word prompt set up, '|' a line read at it, a capital the letter
// shown, '_' a blank screen, '.' a letter delay, '>' a hand-over.
std::string spelled(const headless_run& run) {
  std::string out;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const auto& l = run.trace[i];
    const bool next_is_delay = i + 1 < run.trace.size() && run.trace[i + 1].event == "delay";
    if (l.event == "screen_mode" && l.args == "graphics") out += '#';
    else if (l.event == "input" && l.args.rfind("\"\" ", 0) == 0) out += '|';
    else if (l.event == "print" && l.args.size() == 7 && i > 0 && run.trace[i - 1].args == "20 22")
      out += l.args[1];
    else if (l.event == "clear_screen" && next_is_delay) out += '_';
    else if (l.event == "delay") out += '.';
    else if (l.event == "hand_over") out += '>';
  }
  return out;
}

TEST(Wordhand, SpellsWhatCanBeSpelledAndAsksAgainForTheRest) {
  struct word_case {
    const char* line;
    const char* shown;
    std::size_t pauses = 0;  // Z's stroke moves the hand in pauses
  };
  const word_case cases[] = {
      {"HELLO", "#|H.E.L.L.O.#|>"},
      {"hello", "#|H.E.L.L.O.#|>"},
      {"Hello", "#||>"},
      {"HELLO world", "#||>"},
      {"HELLO WORLD", "#|H.E.L.L.O._..W.O.R.L.D.#|>"},
      {"hello world", "#|H.E.L.L.O.W.O.R.L.D.#|>"},
      {"A  B", "#|A._.._..B.#|>"},
      {"123", "#|#|>"},
      {"-=+", "#|#|>"},
      {"LIST", "#||>"},
      {"list", "#||>"},
      {"LISTS", "#|L.I.S.T.S.#|>"},
      {"A1B", "#||>"},
      {"1a-b c", "#|A.B.C.#|>"},
      {"ZOO KEEPER", "#|Z.O.O._..K.E.E.P.E.R.#|>", 5},  // the last letter
      {"@HAMLET", "#|H.A.M.L.E.T.#|>"},                // the character just below A
      {"", "#|>"},
      {"{ESC}", "#|>"},
  };
  for (const word_case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto run = run_headless("WORDHAND", std::string("2{ENTER}") + c.line + "{ENTER}{ENTER}");
    EXPECT_EQ(spelled(run), c.shown);
    for (const std::string& passes : run.args_of("delay")) EXPECT_EQ(passes, "1001");
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"FOYER"});
    EXPECT_EQ(run.count("pause"), c.pauses);
  }
}

TEST(Wordhand, EachSpeedGivesItsLetterDelay) {
  struct speed_case {
    const char* answer;
    const char* passes;
  };
  for (const speed_case c : {speed_case{"1", "2001"}, speed_case{"2", "1001"},
                             speed_case{"3", "701"}, speed_case{"3.0", "701"},
                             speed_case{" 1", "2001"}}) {
    SCOPED_TRACE(c.answer);
    const auto run = run_headless("WORDHAND", std::string(c.answer) + "{ENTER}AB C{ENTER}CAB{ENTER}");
    EXPECT_EQ(run.args_of("delay"), std::vector<std::string>(8, c.passes));
    EXPECT_EQ(run.count("input"), 3u);  // asked once, then two lines at the word prompt
  }
}

// Everything but 1, 2 and 3 is asked again on the next line of FOYER's text screen.
TEST(Wordhand, AsksForTheSpeedUntilOneTwoOrThree) {
  const std::vector<std::string> refused = {"0", "4", "2.5", "1.5", "-1", "x", ""};
  std::string keys = "5{ENTER}";
  for (const std::string& answer : refused) keys += answer + "{ENTER}";
  const auto run = run_headless("FOYER", keys);
  EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"WORDHAND"});
  EXPECT_EQ(run.count("screen_mode"), 1u);  // FOYER's only
  const screen& s = run.final_screen();
  ASSERT_EQ(s.mode(), screen_mode::text);
  EXPECT_EQ(trimmed_row(s, 1), "BE SURE CAPS LOCK IS ON.  LETTERS ONLY--NO PUNCTUATION.");
  EXPECT_EQ(s.cell(1, 1).bg, 1);  // FOYER's colours are kept
  for (std::size_t i = 0; i < refused.size(); ++i) {
    const std::string echoed = refused[i].empty() ? "?" : "? " + refused[i];
    EXPECT_EQ(trimmed_row(s, static_cast<int>(i) + 2), speed_prompt + echoed) << i;
  }
  EXPECT_EQ(trimmed_row(s, static_cast<int>(refused.size()) + 2), speed_prompt + "?");
}

TEST(Wordhand, SetsUpTheWordPromptAndAsksAgainOnTheNextLine) {
  const auto run = run_headless("WORDHAND", "3{ENTER}Hello{ENTER}LIST{ENTER}");
  const screen& s = run.final_screen();
  ASSERT_EQ(s.mode(), screen_mode::graphics);
  EXPECT_EQ(s.graphics_background(), 1);
  EXPECT_EQ(s.colour_set(), 1);
  // The third line is asked on the bottom row, which scrolled the prompt up one row.
  EXPECT_EQ(trimmed_row(s, 21), std::string(19, ' ') + "TYPE WORD-<enter> <en");
  EXPECT_EQ(trimmed_row(s, 22), "ter> alone FOR MENU");
  EXPECT_EQ(trimmed_row(s, 23), "? Hello");
  EXPECT_EQ(trimmed_row(s, 24), "? LIST");
  EXPECT_EQ(trimmed_row(s, 25), "?");
  EXPECT_TRUE(hand_pixels(s).empty());
}

// After a word the screen is cleared and the prompt set up again, the speed kept.
TEST(Wordhand, ComesBackToAFreshWordPromptAfterAWord) {
  const auto run = run_headless("WORDHAND", "1{ENTER}OK{ENTER}");
  const screen& s = run.final_screen();
  EXPECT_EQ(trimmed_row(s, 22), std::string(19, ' ') + "TYPE WORD-<enter> <en");
  EXPECT_EQ(trimmed_row(s, 23), "ter> alone FOR MENU");
  EXPECT_EQ(trimmed_row(s, 24), "?");
  EXPECT_EQ(trimmed_row(s, 20), "");
  EXPECT_TRUE(hand_pixels(s).empty());
  EXPECT_EQ(run.args_of("input").front(), "\"" + speed_prompt + "\" \"1\"");
}

// J holds 5 seconds at each of its first three places, Z at each of its five.
TEST(Wordhand, JAndZMoveWithFiveSecondHolds) {
  const auto run = run_headless("WORDHAND", "2{ENTER}JAZZ{ENTER}");
  EXPECT_EQ(spelled(run), "#|J.A.Z.Z.#");
  EXPECT_EQ(run.args_of("pause"), std::vector<std::string>(13, "5"));
  std::vector<double> shown_at;
  for (std::size_t i = 1; i < run.trace.size(); ++i)
    if (run.trace[i].event == "print" && run.trace[i - 1].args == "20 22")
      shown_at.push_back(run.trace[i].t);
  ASSERT_EQ(shown_at.size(), 4u);
  EXPECT_NEAR(shown_at[1] - shown_at[0], 15 + 1.001, 1e-9);
  EXPECT_NEAR(shown_at[2] - shown_at[1], 1.001, 1e-9);
  EXPECT_NEAR(shown_at[3] - shown_at[2], 25 + 1.001, 1e-9);
  EXPECT_NEAR(run.trace.back().t - shown_at[3], 25 + 1.001, 1e-3);
}

// A line is cut at the run-time limit, so every word fits the letter codes.
TEST(Wordhand, TheLongestLineIsSpelledWhole) {
  const auto run = run_headless("WORDHAND", "3{ENTER}" + std::string(400, 'B') + "{ENTER}");
  const std::string shown = spelled(run);
  EXPECT_EQ(shown.substr(0, 2), "#|");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 'B'), static_cast<long>(services::max_line));
  EXPECT_EQ(shown.back(), '#');
}

}  // namespace
}  // namespace kolvari
