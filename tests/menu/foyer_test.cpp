/*
 * Types answers into the FOYER menu in headless runs and checks where they lead and what the
 * screen shows meanwhile. A choice may need a second answer, practice or test, and a test a third,
 * sound or not; together they settle the target program and its MODE. The hand-over and start
 * events in the trace show the outcome, while runs whose keys run out leave the waiting question
 * on the final screen. Layout checks mix columns counted from 1 in cell() with string offsets
 * counted from 0 in row_text().
 */
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::run_headless;
using testing::trimmed_row;

// The program FOYER hands over to, and MODE as that program starts.
TEST(Foyer, AnswersLeadToTheirProgramAndMode) {
  // mode_after is text because it is compared with the end of a start event's argument, such as
  // "QUIZABC mode=2".
  struct c {
    const char* keys;
    float mode_before;
    const char* target;
    const char* mode_after;
  };
  // P gives MODE 3, T with sound 1 and T without sound 2, whatever MODE was before. Choices 5 and
  // 6 ask nothing more and pass MODE on as it was. Choice 1 also changes its target: practice
  // leads to HANDSHOW, a test to QUIZABC. The last three rows put refused answers before the good
  // ones, which must leave no trace in the result.
  const c cases[] = {
      {"1{ENTER}p{ENTER}", 0, "HANDSHOW", "3"},
      {"1{ENTER}P{ENTER}", 2, "HANDSHOW", "3"},
      {"1{ENTER}t{ENTER}n{ENTER}", 0, "QUIZABC", "2"},
      {"1{ENTER}T{ENTER}Y{ENTER}", 0, "QUIZABC", "1"},
      {"2{ENTER}P{ENTER}", 0, "CURTAIN1", "3"},
      {"2{ENTER}t{ENTER}y{ENTER}", 3, "CURTAIN1", "1"},
      {"3{ENTER}T{ENTER}N{ENTER}", 0, "CURTAIN2", "2"},
      {"4{ENTER}p{ENTER}", 1, "CURTAIN3", "3"},
      {"5{ENTER}", 0, "WORDHAND", "0"},
      {"5{ENTER}", 2, "WORDHAND", "2"},
      {"6{ENTER}", 0, "ANNEX", "0"},
      {"6{ENTER}", 3, "ANNEX", "3"},
      {" 6{ENTER}", 1, "ANNEX", "1"},
      {"{ENTER}0{ENTER}8{ENTER}x{ENTER}2.5{ENTER}-1{ENTER}2{ENTER}P{ENTER}", 0, "CURTAIN1", "3"},
      {"2{ENTER}{ENTER}x{ENTER}practice{ENTER}p{ENTER}", 0, "CURTAIN1", "3"},
      {"3{ENTER}t{ENTER}yes{ENTER}{ENTER}q{ENTER}n{ENTER}", 0, "CURTAIN2", "2"},
  };
  for (const c& t : cases) {
    const auto run = run_headless("FOYER", t.keys, {.mode = t.mode_before});
    const auto hand_overs = run.args_of("hand_over");
    // Stops the test here, since the next line reads the first element.
    ASSERT_FALSE(hand_overs.empty()) << t.keys;
    EXPECT_EQ(hand_overs[0], t.target) << t.keys;
    // The next program starts with that MODE (FOYER again while the target is missing).
    const auto starts = run.args_of("start");
    ASSERT_GE(starts.size(), 2u) << t.keys;
    // Only the part from " mode=" on is compared, so the name of the program that started does not
    // matter here; the hand-over above has already checked the target.
    EXPECT_EQ(starts[1].substr(starts[1].find(" mode=")), std::string(" mode=") + t.mode_after)
        << t.keys;
  }
}

TEST(Foyer, SevenClearsTheScreenAndEndsTheSuite) {
  const auto run = run_headless("FOYER", "7{ENTER}", {.mode = 2});
  EXPECT_EQ(run.result.reason, "program-ended");
  EXPECT_EQ(run.count("hand_over"), 0u);
  // The indexes below count back from the end; with fewer than three events the unsigned
  // subtraction would wrap.
  ASSERT_GE(run.trace.size(), 3u);
  EXPECT_EQ(run.trace[run.trace.size() - 3].event, "clear_screen");
  EXPECT_EQ(run.trace[run.trace.size() - 2].event, "end_program");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(trimmed_row(run.final_screen(), r), "") << r;
  // Ending the suite leaves MODE as it came in.
  EXPECT_FLOAT_EQ(run.result.mode, 2);
}

TEST(Foyer, TitleMenuAndColoursAsLaidOut) {
  const auto run = run_headless("FOYER", "");
  const screen& s = run.final_screen();
  EXPECT_EQ(s.mode(), screen_mode::text);
  // Offset 7 in the row's text is column 8 on the screen, the same cell whose colours are checked
  // next.
  EXPECT_EQ(s.row_text(1).substr(7, 36), "Welcome to K O L V A R I for Theater");
  EXPECT_EQ(s.cell(1, 8).fg, 11);
  EXPECT_EQ(s.cell(1, 8).bg, 1);
  EXPECT_EQ(s.cell(25, 80).bg, 1) << "the whole screen is blue";
  EXPECT_EQ(s.border(), 9);
  EXPECT_NE(trimmed_row(s, 2), "");
  EXPECT_EQ(s.row_text(3).substr(0, 55), "    >>>>>=========================================<<<<<");
  EXPECT_EQ(s.cell(3, 5).fg, 12);
  // Row and column count from 1, as cell() takes them.
  struct row {
    int r, c;
    const char* text;
  };
  for (const row& m : {row{5, 7, ">1.  Alphabet  -the manual alphabet"},
                       row{7, 7, ">2.  Drama (1) -produce, direct, stage, theater, "},
                       row{8, 22, "-manage, performance, performer"},
                       row{16, 7, ">5.  Fingerspeller -fingerspell according to keypress"},
                       row{18, 7, ">6.  More Choices                   "}, row{20, 7, ">7.  End"}}) {
    // Compares just as many characters as the expected text has, from m.c - 1: the text at column
    // 22 starts at offset 21. What follows on the row is left open.
    EXPECT_EQ(s.row_text(m.r).substr(m.c - 1, std::string(m.text).size()), m.text) << m.r;
    EXPECT_EQ(s.cell(m.r, m.c).fg, 14) << m.r;
  }
  // The lower rule's arrows stand under those of the upper one.
  EXPECT_EQ(s.row_text(21).substr(4, 5), ">>>>>");
  EXPECT_EQ(s.row_text(3).substr(4, 5), ">>>>>");
  EXPECT_EQ(s.cell(21, 5).fg, 12);
  EXPECT_EQ(trimmed_row(s, 23), "     Press number for choice?");
  EXPECT_EQ(s.cell(23, 6).fg, 15);
}

TEST(Foyer, RefusedAnswersAreAskedAgainInTheirPlace) {
  struct c {
    const char* keys;
    std::vector<std::pair<int, std::string>> rows;  // row -> its text, trimmed
    int rules;                                      // times the red rule was written
  };
  // A refused number draws the whole menu again, so 0, 8 and abc give three more red rules after
  // the first, 4 in all. A refused P/T or Y/N answer repeats just its question, and the count
  // stays at 1.
  const c cases[] = {
      {"0{ENTER}8{ENTER}abc{ENTER}", {{23, "     Press number for choice?"}, {24, ""}}, 4},
      {"2{ENTER}x{ENTER}{ENTER}",
       {{23, "     Practice {demonstation} or test {check skill} (P/T)?"}, {24, ""}},
       1},
      {"1{ENTER}t{ENTER}x{ENTER}maybe{ENTER}",
       // The line end of the second refusal on the bottom row scrolled the screen.
       {{22, "     Practice {demonstation} or test {check skill} (P/T)? t"},
        {23, "SOUND (Y/N)? x"},
        {24, "SOUND (Y/N)? maybe"},
        {25, "SOUND (Y/N)?"}},
       1},
  };
  for (const c& t : cases) {
    const auto run = run_headless("FOYER", t.keys);
    // Running out of keys means that FOYER was still waiting for an answer, so the final screen
    // shows the question it asked last.
    EXPECT_EQ(run.result.reason, "keys-exhausted") << t.keys;
    for (const auto& [r, text] : t.rows) EXPECT_EQ(trimmed_row(run.final_screen(), r), text) << t.keys;
    // Printed text is traced in quotes, so a rule that begins with a blank is found at position 1,
    // after the opening quote.
    std::size_t rules = 0;
    for (const auto& p : run.args_of("print"))
      if (p.find(" >>>>>====") == 1) ++rules;
    EXPECT_EQ(rules, static_cast<std::size_t>(t.rules)) << t.keys;
  }
}

TEST(Foyer, SoundQuestionMovesDownAndScrollsAtTheBottom) {
  // The sound question starts on row 24. Refusing a moves it to row 25, and refusing b and c there
  // scrolls the screen twice: the P/T question climbs from row 23 to 21 and a from 24 to 22.
  const auto run = run_headless("FOYER", "2{ENTER}t{ENTER}a{ENTER}b{ENTER}c{ENTER}");
  const screen& s = run.final_screen();
  // Each refusal on the bottom row scrolls the screen, so the question stays on row 25.
  EXPECT_EQ(trimmed_row(s, 21), "     Practice {demonstation} or test {check skill} (P/T)? t");
  EXPECT_EQ(trimmed_row(s, 22), "SOUND (Y/N)? a");
  EXPECT_EQ(trimmed_row(s, 23), "SOUND (Y/N)? b");
  EXPECT_EQ(trimmed_row(s, 24), "SOUND (Y/N)? c");
  EXPECT_EQ(trimmed_row(s, 25), "SOUND (Y/N)?");
}

}  // namespace
}  // namespace kolvari
