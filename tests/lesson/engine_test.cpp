/*
 * Runs lessons headless on scripted keys and compares the recorded trace of events, and at times
 * the final screen, with what the script should bring about. For the drill lesson mode 3 gives
 * practice; 0, 1 and 2 give a test, with sound only in 1. Which words a test asks is known only
 * from a run, so play() finds them and builds the answering keys, and the test runs that script
 * again and checks it against expected_events(). This holds only while the same keys and mode lead
 * to the same questions. The last tests call the engine and pick_from_unit() directly.
 */
#include "lesson/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/lesson/lesson_harness.h"

namespace kolvari {
namespace {

using testing::bench_services;
using testing::drill_lesson;
using testing::drill_mark;
using testing::headless_run;
using testing::run_lesson;
using testing::trace_line;
using testing::trimmed_row;

std::string event_text(const trace_line& l) {
  return l.args.empty() ? l.event : l.event + " " + l.args;
}

// The events after the `n`th key, up to the next question, without the sign runs (a draw and
// the hold right after it).
std::vector<std::string> answer_events(const headless_run& run, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < to; ++i) {
    const trace_line& l = run.trace[i];
    if (l.event == "draw") continue;
    // The hold is known by the draw just before it. The pause after TRY AGAIN. follows a print, so
    // it stays in the result, as expected_events() wants it.
    if (l.event == "pause" && i > 0 && run.trace[i - 1].event == "draw") continue;
    out.push_back(event_text(l));
  }
  return out;
}

// Where each question of the run starts: a clearing followed by the engine's "S14".
std::vector<std::size_t> question_starts(const headless_run& run) {
  std::vector<std::size_t> out;
  // Stopping one short of the end keeps the look at the next event in range. The clearing of the
  // score screen is not counted, because a tab follows it, not a draw.
  for (std::size_t i = 0; i + 1 < run.trace.size(); ++i)
    if (run.trace[i].event == "clear_screen" && run.trace[i + 1].event == "draw" &&
        run.trace[i + 1].args == "\"S14\"")
      out.push_back(i);
  return out;
}

// Not found is reported as the trace's size, so compare with that before indexing. The search
// includes the event at from itself; pass one more to find the next of the same kind.
std::size_t index_of(const headless_run& run, const std::string& event, std::size_t from = 0) {
  for (std::size_t i = from; i < run.trace.size(); ++i)
    if (run.trace[i].event == event) return i;
  return run.trace.size();
}

const std::vector<std::string> legend_events = {
    "locate 1 1",   "print \"1=ONE:2=TWO:3=THREE:4=FOUR\" eol",
    "locate 3 2",   "print \"5=FIVE:6=SIX:7=SEVEN\" eol",
    "locate 22 20", "print \"PRESS THE NUMBER        <ESC> FOR MENU\" eol"};

// ---- Practice --------------------------------------------------------------------------

// What a practice key leads to: the sign (if any) after "S14", then the legend again.
std::vector<std::string> shown_then_legend(std::vector<std::string> sign) {
  std::vector<std::string> out = {"draw \"S14\""};
  out.insert(out.end(), sign.begin(), sign.end());
  out.push_back("clear_screen");
  out.insert(out.end(), legend_events.begin(), legend_events.end());
  return out;
}

TEST(LessonPractice, KeysAndWhatTheyDo) {
  struct practice_case {
    const char* keys;
    std::vector<std::string> after_first_key;  // up to the ESC that ends each script
  };
  // An empty list means the key is recorded but causes no event at all before ESC.
  const std::vector<practice_case> cases = {
      {"0{ESC}", shown_then_legend({})},  // clears and redraws the legend, no sign
      {"3{ESC}", shown_then_legend({"draw \"C0M3,3\"", "pause 1"})},
      {"7{ESC}", shown_then_legend({"draw \"C0M7,7\"", "pause 1"})},
      // Keys above N, letters, other characters and keys without one change nothing.
      {"8{ESC}", {}},
      {"9{ESC}", {}},
      {"A{ESC}", {}},
      {"/{ESC}", {}},
      {"{F9}{ESC}", {}},
  };
  for (const practice_case& c : cases) {
    const headless_run run = run_lesson(drill_lesson(), c.keys, 3);
    SCOPED_TRACE(c.keys);
    const std::size_t first_key = index_of(run, "key");
    ASSERT_LT(first_key, run.trace.size());
    const std::size_t esc = index_of(run, "key", first_key + 1);
    ASSERT_LT(esc + 1, run.trace.size());
    std::vector<std::string> between;
    for (std::size_t i = first_key + 1; i < esc; ++i) between.push_back(event_text(run.trace[i]));
    EXPECT_EQ(between, c.after_first_key);
    EXPECT_EQ(run.trace[esc].args, "27");
    EXPECT_EQ(event_text(run.trace[esc + 1]), "hand_over FOYER");
    EXPECT_FLOAT_EQ(run.result.mode, 3);
  }
}

TEST(LessonPractice, StartsOnTheGraphicsScreenWithTheLegend) {
  const headless_run run = run_lesson(drill_lesson(), "", 3);
  std::vector<std::string> first;
  for (std::size_t i = 1; i < run.trace.size() && run.trace[i].event != "end"; ++i)
    first.push_back(event_text(run.trace[i]));
  std::vector<std::string> expected = {"key_labels off", "clear_screen", "screen_mode graphics",
                                       "colours 1 7", "clear_screen"};
  expected.insert(expected.end(), legend_events.begin(), legend_events.end());
  EXPECT_EQ(first, expected);
  EXPECT_EQ(run.result.reason, "keys-exhausted");
}

TEST(LessonPractice, PracticeOnlySetsModeThreeFirstAndNeedsNoWordList) {
  lesson_description lesson = drill_lesson();
  lesson.name = "DRILLONLY";
  lesson.practice_only = true;
  lesson.words = nullptr;
  lesson.return_program = "ANNEX";
  for (float mode : {0.0f, 1.0f, 2.0f}) {
    const headless_run run =
        testing::run_programs("DRILLONLY", {{"DRILLONLY", lesson_maker(lesson)}}, "2{ESC}", mode);
    SCOPED_TRACE(mode);
    EXPECT_EQ(run.trace[0].args, "DRILLONLY mode=" + number_text(mode));
    // Index 0 is the S14 that goes before the sign, so the sign itself is at 1.
    EXPECT_EQ(run.args_of("draw")[1], "\"C0M2,2\"");  // practice: key 2 shows sign 2
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"ANNEX"});
    EXPECT_FLOAT_EQ(run.result.mode, 3);
  }
}

// ---- Test ------------------------------------------------------------------------------

enum class answer_plan { right, second_try, missed, zero_then_right, ignored_then_right };

std::string digit(int k) {
  return std::string(1, static_cast<char>('0' + k));
}
// A wrong answer that is still a valid key: 3 gives 4 and 7 wraps round to 1. It never equals k
// for k from 1 to 7.
int other(int k) {
  return k % 7 + 1;
}

// In a test 0 counts as a wrong try, so missed spends both tries with 0 and a wrong number. The
// keys 9, A and F9 spend none, and the right digit after them is taken without a TRY AGAIN.
std::string keys_for(answer_plan p, int k) {
  switch (p) {
    case answer_plan::right:
      return digit(k);
    case answer_plan::second_try:
      return digit(other(k)) + digit(k);
    case answer_plan::missed:
      return "0" + digit(other(k));
    case answer_plan::zero_then_right:
      return "0" + digit(k);
    case answer_plan::ignored_then_right:
      return "9A{F9}" + digit(k);
  }
  return {};
}

// The trace gives a key by its character code: 3 becomes key 51.
std::string key_event(const std::string& typed) {
  return "key " + std::to_string(static_cast<unsigned char>(typed[0]));
}

std::vector<std::string> expected_events(answer_plan p, int k, bool sound) {
  std::vector<std::string> out;
  auto right = [&] {
    out.push_back(key_event(digit(k)));
    out.insert(out.end(), {"locate 6 25", "print \"CORRECT!\" eol"});
    if (sound) out.push_back("tune \"L64O3CDEFGAB>C\"");
    out.push_back("delay 2001");
  };
  auto try_again = [&](const std::string& typed) {
    out.push_back(key_event(typed));
    out.insert(out.end(), {"locate 5 10", "print \"TRY AGAIN.\" eol", "pause 1"});
  };
  switch (p) {
    case answer_plan::right:
      right();
      break;
    case answer_plan::second_try:
      try_again(digit(other(k))), right();
      break;
    case answer_plan::zero_then_right:
      try_again("0"), right();
      break;
    case answer_plan::ignored_then_right:
      out.insert(out.end(), {"key 57", "key 65", "key 0;67"});
      right();
      break;
    case answer_plan::missed:
      try_again("0");
      // The second wrong key gets no TRY AGAIN.; the answer is shown instead, its number on the
      // same line because the text before it carries no eol.
      out.push_back(key_event(digit(other(k))));
      out.insert(out.end(),
                 {"locate 5 25", "print \"NO, IT'S \"", "print_number " + digit(k) + " eol"});
      if (sound)
        for (const char* hz : {"130", "125", "120", "115"})
          out.push_back(std::string("tone ") + hz + " 2");
      out.push_back("delay 2000");
      break;
  }
  return out;
}

// Entry 0 is a filler so that an item's number, 1 to 7, is its index.
const char* const drill_words[] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"};

// keys is the whole script from the start of the run, with whatever was played before; asked holds
// the item each question was about, in order.
struct game_script {
  std::string keys;
  std::vector<int> asked;
};

// Plays one game of `plans` after `before`, answering each word as its plan says.
game_script play(const std::vector<answer_plan>& plans, float mode, const std::string& before = "") {
  // The helper gets a way to run the lesson on any keys, and the plan's answer for each question.
  // Run the returned keys with the same mode, or they may answer other words than those asked.
  game_script g;
  g.keys = testing::answer_questions(
      [&](const std::string& keys) { return run_lesson(drill_lesson(), keys, mode); }, drill_mark,
      before, static_cast<int>(plans.size()),
      [&](int q, int item) { return keys_for(plans[static_cast<std::size_t>(q)], item); },
      &g.asked);
  return g;
}

// All five plans occur. Questions 3, 6 and 10 are missed, which makes the score 7; a right answer
// on the second try still earns its point.
const std::vector<answer_plan> first_game = {
    answer_plan::right,           answer_plan::second_try, answer_plan::missed, answer_plan::ignored_then_right,
    answer_plan::zero_then_right, answer_plan::missed,     answer_plan::right,  answer_plan::second_try,
    answer_plan::right,           answer_plan::missed};
const std::vector<answer_plan> all_right(10, answer_plan::right);

TEST(LessonTest, AGameQuestionByQuestionWithAndWithoutSound) {
  struct mode_case {
    float mode;
    bool sound;
  };
  for (const mode_case m : {mode_case{1, true}, mode_case{2, false}, mode_case{0, false}}) {
    SCOPED_TRACE(m.mode);
    const game_script g = play(first_game, m.mode);
    const headless_run run = run_lesson(drill_lesson(), g.keys, m.mode);
    const std::vector<std::size_t> starts = question_starts(run);
    ASSERT_EQ(starts.size(), 10u);
    // The score screen opens with a clearing followed by the first tab after the last question
    // starts, so one step back from that tab is where question 10 ends.
    const std::size_t score_screen = index_of(run, "tab", starts.back()) - 1;
    for (std::size_t q = 0; q < 10; ++q) {
      SCOPED_TRACE(q);
      const std::size_t end = q + 1 < 10 ? starts[q + 1] : score_screen;
      // Each question: the screen cleared, "S14", the legend, then the sign until a key.
      std::vector<std::string> opening;
      for (std::size_t i = starts[q] + 2; i < starts[q] + 2 + legend_events.size(); ++i)
        opening.push_back(event_text(run.trace[i]));
      EXPECT_EQ(opening, legend_events);
      const std::size_t first_key = index_of(run, "key", starts[q]);
      EXPECT_EQ(answer_events(run, first_key, end),
                expected_events(first_game[q], g.asked[q], m.sound));
      // For the first nine questions this follows from question_starts(); for the tenth it checks
      // that the score screen is cleared first.
      EXPECT_EQ(event_text(run.trace[end]), "clear_screen");
    }
    // The seven questions answered rightly each play the tune once, and the three missed ones
    // sound four tones each, 12 in all.
    EXPECT_EQ(run.count("tune"), m.sound ? 7u : 0u);
    EXPECT_EQ(run.count("tone"), m.sound ? 12u : 0u);
  }
}

TEST(LessonTest, ScoreScreenRowsAndPlayAgainAnswers) {
  const game_script g1 = play(first_game, 2);
  // YES, no and an empty line ask again; y starts a game that is all right; n leaves.
  const std::string again = g1.keys + "YES{ENTER}no{ENTER}{ENTER}";
  const headless_run first = run_lesson(drill_lesson(), again, 2);
  EXPECT_EQ(first.result.reason, "keys-exhausted");
  const screen& s = first.final_screen();
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(trimmed_row(s, r));
  std::vector<std::string> expected = {"         YOUR SCORE = 7 OUT OF 10.", "",
                                       "         MISSED WERE:", ""};
  // Rows 5 to 14 belong to questions 1 to 10. A question answered rightly leaves its row empty;
  // the rows below do not move up.
  for (std::size_t q = 0; q < 10; ++q)
    expected.push_back(
        first_game[q] == answer_plan::missed ? std::string("         ") + drill_words[g1.asked[q]] : "");
  expected.push_back("");
  expected.push_back("         PLAY AGAIN (Y/N)?");
  expected.resize(25);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(first.args_of("input"),
            (std::vector<std::string>{"\"PLAY AGAIN (Y/N)\" \"YES\"", "\"PLAY AGAIN (Y/N)\" \"no\"",
                                      "\"PLAY AGAIN (Y/N)\" \"\""}));
  // An input event is recorded once an answer is in, so the unanswered fourth prompt shows only in
  // the cursor moves to row 16.
  std::size_t prompts = 0;
  for (const trace_line& l : first.trace) prompts += l.event == "locate" && l.args == "16 10";
  EXPECT_EQ(prompts, 4u);  // the fourth waits for its answer

  const game_script g2 = play(all_right, 2, again + "y{ENTER}");
  const headless_run second = run_lesson(drill_lesson(), g2.keys + "n{ENTER}", 2);
  const screen& t = second.final_screen();
  rows.clear();
  for (int r = 1; r <= 25; ++r) rows.push_back(trimmed_row(t, r));
  expected.assign(25, "");
  expected[0] = "         YOUR SCORE = 10 OUT OF 10.";  // no "MISSED WERE:", ten empty rows
  expected[15] = "         PLAY AGAIN (Y/N)? n";
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(second.args_of("hand_over"), std::vector<std::string>{"FOYER"});
  EXPECT_EQ(second.result.reason, "program-ended");
  // The word list is read once per run; the second game starts with an empty missed list.
  EXPECT_EQ(question_starts(second).size(), 20u);
}

TEST(LessonTest, ScoreScreenPrintsAsTheRowsSay) {
  // Score below 10: the missed entries stand on rows 5 to 14, one per question.
  const game_script g = play(std::vector<answer_plan>(10, answer_plan::missed), 2);
  const headless_run run = run_lesson(drill_lesson(), g.keys, 2);
  const screen& s = run.final_screen();
  EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 0 OUT OF 10.");
  for (int q = 0; q < 10; ++q)
    EXPECT_EQ(trimmed_row(s, 5 + q),
              std::string("         ") + drill_words[g.asked[static_cast<std::size_t>(q)]]);
  EXPECT_EQ(trimmed_row(s, 15), "");
}

TEST(LessonTest, NoWordTwiceInARowOverManyGames) {
  for (double clock : {0.0, 43200.5, 86399.9}) {
    SCOPED_TRACE(clock);
    std::string keys;
    // Two zeros use up both tries of a question, so twenty miss a whole game; y then starts the
    // next one. Six games give the 60 picks.
    for (int game = 0; game < 6; ++game) keys += std::string(20, '0') + "y{ENTER}";
    const headless_run run = run_lesson(drill_lesson(), keys, 2, clock);
    // Every word is missed, so each question's word is printed after "NO, IT'S ".
    std::vector<int> picks;
    // The missed item is printed with eol, which tells it from other numbers. std::stoi stops at
    // the blank, so "3 eol" reads as 3.
    for (const std::string& n : run.args_of("print_number"))
      if (n.size() > 4 && n.substr(n.size() - 4) == " eol") picks.push_back(std::stoi(n));
    ASSERT_EQ(picks.size(), 60u);
    std::set<int> seen;
    for (std::size_t i = 0; i < picks.size(); ++i) {
      EXPECT_GE(picks[i], 1);
      EXPECT_LE(picks[i], 7);
      // The comparison runs across games too: the first pick of a game is held against the tenth
      // of the one before.
      if (i > 0) {
        EXPECT_NE(picks[i], picks[i - 1]) << "question " << i;
      }
      seen.insert(picks[i]);
    }
    EXPECT_EQ(seen.size(), 7u);
  }
}

TEST(LessonTest, EscapeHandsOverAtAnyQuestion) {
  // ESC comes at the first question, after a missed question, after seven keys that may be right
  // or wrong, and after one wrong try.
  for (const char* keys : {"{ESC}", "00{ESC}", "1234567{ESC}", "0{ESC}"}) {
    SCOPED_TRACE(keys);
    const headless_run run = run_lesson(drill_lesson(), keys, 1);
    std::size_t esc = 0;
    while (esc < run.trace.size() && event_text(run.trace[esc]) != "key 27") ++esc;
    ASSERT_LT(esc + 1, run.trace.size());
    EXPECT_EQ(event_text(run.trace[esc + 1]), "hand_over FOYER");
    EXPECT_EQ(run.count("tab"), 0u);  // the test is dropped, no score screen
  }
}

TEST(LessonTest, TheSignPlaysAgainUntilAKeyComes) {
  // A key typed at 3.5 s waits for the poll after the fourth showing (each lasts a second).
  const headless_run run = run_lesson(drill_lesson(), "{WAIT 3.5}{ESC}", 2);
  std::size_t marks = 0;
  // drill_mark() gives 0 for a draw that shows no sign, such as S14, so the sum counts showings
  // only.
  for (const std::string& d : run.args_of("draw")) marks += drill_mark(d) != 0;
  EXPECT_EQ(marks, 4u);
  EXPECT_EQ(run.count("clear_screen"), 2u);  // start-up and the question, none per showing
}

TEST(LessonTest, WordListDropsTheBlanksAtItemEnds) {
  bench_services b;
  lesson_engine e(b.rt, drill_lesson());
  // An entry is filled beforehand so that the last check proves that loading the list also empties
  // the missed entries.
  e.missed[3] = "left over";
  e.load_word_list();
  EXPECT_EQ(e.word_table,
            (std::vector<std::string>{"", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"}));
  for (const std::string& m : e.missed) EXPECT_EQ(m, "");
}

TEST(LessonTest, RunSignOutsideOneToNDrawsNothing) {
  bench_services b;
  b.graphics();
  lesson_engine e(b.rt, drill_lesson());
  // Counted after the engine is built, so only events from run_sign() matter; numbers out of range
  // must add no event of any kind. Sign 7 then shows that the upper end still draws.
  const std::size_t before = b.trace().size();
  for (int k : {-1, 0, 8, 9, 100}) e.run_sign(k);
  EXPECT_EQ(b.trace().size(), before);
  e.run_sign(7);
  EXPECT_EQ(b.draws().back(), "\"C0M7,7\"");
}

TEST(LessonTest, PickIsAWholeNumberFromOneToN) {
  struct pick_case {
    float unit;
    int count;
    float pick;
  };
  const float below_one = std::nextafter(1.0f, 0.0f);
  // The results follow the whole part of unit times count, plus one: 0.142857 times 7 is just
  // under 1 and gives 1, while 0.142858 times 7 is just over and gives 2; 0.5 times 8 is 4 and
  // gives 5.
  const std::vector<pick_case> cases =
      {
          {0.0f, 7, 1},        {0.142857f, 7, 1}, {0.142858f, 7, 2},
          {0.5f, 8, 5},        {below_one, 7, 7}, {below_one, 8, 8},
          {below_one, 26, 26}, {1.0f, 7, 7},  // a unit of 1 would give N + 1, which no key answers
          {1.0f, 26, 26},
      };
  for (const pick_case& c : cases)
    EXPECT_EQ(pick_from_unit(c.unit, c.count), c.pick) << c.unit << " " << c.count;
}

}  // namespace
}  // namespace kolvari
