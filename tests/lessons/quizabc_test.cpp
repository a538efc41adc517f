#include "lessons/quizabc/quizabc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::headless_run;
using testing::run_headless;
using testing::run_setup;
using testing::trace_line;
using testing::trimmed_row;

// The letter whose hand a draw shows first in show_letter: from the centre, I from (150,100),
// and J and Z starting their motions at (150,100).
int letter_of_draw(const std::string& draw) {
  for (int k = 1; k <= letter_count; ++k) {
    const char letter = letter_shape(k).letter;
    const char* start = letter == 'I'                    ? "C0M 150,100C3"
                        : letter == 'J' || letter == 'Z' ? "C0M150,100C3"
                                                         : "C3";
    if (draw == kolvari::quoted(start + letter_shape(k).joined())) return k;
  }
  return 0;
}

std::string letter(int k) {
  return std::string(1, static_cast<char>('A' + k - 1));
}
std::string lower(int k) {
  return std::string(1, static_cast<char>('a' + k - 1));
}
std::string other_letter(int k) {
  return letter(k % 26 + 1);
}
std::string key_event(const std::string& typed) {
  return "key " + std::to_string(static_cast<unsigned char>(typed[0]));
}

run_setup with_mode(float mode) {
  run_setup s;
  s.mode = mode;
  return s;
}

enum class plan { right, right_small, second_try, missed, ignored_then_right };

std::string keys_for(plan p, int k) {
  switch (p) {
    case plan::right:
      return letter(k);
    case plan::right_small:
      return lower(k);
    case plan::second_try:
      return other_letter(k) + lower(k);
    case plan::missed:
      return lower(k % 26 + 1) + letter((k + 1) % 26 + 1);
    case plan::ignored_then_right:
      return "5{F1}?" + letter(k);
  }
  return {};
}

std::vector<std::string> expected_feedback(plan p, int k, bool sound) {
  std::vector<std::string> out;
  auto right = [&](const std::string& typed) {
    out.insert(out.end(), {key_event(typed), "locate 6 25", "print \"CORRECT!\" eol"});
    if (sound) out.push_back("tune \"L64O3CDEFGAB>C\"");
    out.push_back("delay 2001");
  };
  auto try_again = [&](const std::string& typed) {
    out.insert(out.end(), {key_event(typed), "locate 5 10", "print \"TRY AGAIN.\" eol", "pause 1"});
  };
  switch (p) {
    case plan::right:
      right(letter(k));
      break;
    case plan::right_small:
      right(lower(k));
      break;
    case plan::second_try:
      try_again(other_letter(k)), right(lower(k));
      break;
    case plan::ignored_then_right:
      out.insert(out.end(), {"key 53", "key 0;59", "key 63"});
      right(letter(k));
      break;
    case plan::missed:
      try_again(lower(k % 26 + 1));
      out.insert(out.end(), {key_event(letter((k + 1) % 26 + 1)), "locate 5 25",
                             "print \"NO, IT'S \"", "print \"" + letter(k) + "\" eol"});
      if (sound)
        for (const char* hz : {"130", "125", "120", "115"})
          out.push_back(std::string("tone ") + hz + " 2");
      out.push_back("delay 2000");
      break;
  }
  return out;
}

// What follows each key up to the next clearing: the answer's feedback.
std::vector<std::string> feedback(const headless_run& run) {
  std::vector<std::string> out;
  bool in_answer = false;
  for (const trace_line& l : run.trace) {
    if (l.event == "key") in_answer = true;
    if (l.event == "clear_screen" || l.event == "start") in_answer = false;
    if (in_answer) out.push_back(l.args.empty() ? l.event : l.event + " " + l.args);
  }
  return out;
}

TEST(Quizabc, AGameOfLettersAsATable) {
  const std::vector<plan> plans = {
      plan::right,  plan::second_try, plan::missed,     plan::right_small, plan::ignored_then_right,
      plan::missed, plan::right,      plan::second_try, plan::right_small, plan::missed};
  for (float mode : {1.0f, 2.0f}) {
    SCOPED_TRACE(mode);
    auto run = [&](const std::string& keys) {
      return run_headless("QUIZABC", keys, with_mode(mode));
    };
    std::vector<int> asked;
    const std::string keys = testing::answer_questions(
        run, letter_of_draw, "", 10,
        [&](int q, int k) { return keys_for(plans[static_cast<std::size_t>(q)], k); }, &asked);
    const headless_run at_prompt = run(keys);
    std::vector<std::string> expected;
    for (std::size_t q = 0; q < 10; ++q) {
      ASSERT_NE(asked[q], 0) << q;
      if (q > 0) {
        EXPECT_NE(asked[q], asked[q - 1]);
      }
      const std::vector<std::string> e = expected_feedback(plans[q], asked[q], mode == 1);
      expected.insert(expected.end(), e.begin(), e.end());
    }
    EXPECT_EQ(feedback(at_prompt), expected);
    const screen& s = at_prompt.final_screen();
    EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 7 OUT OF 10.");
    EXPECT_EQ(trimmed_row(s, 3), "         MISSED WERE:");
    for (std::size_t q = 0; q < 10; ++q)
      EXPECT_EQ(trimmed_row(s, 5 + static_cast<int>(q)),
                plans[q] == plan::missed ? "         " + letter(asked[q]) : "")
          << q;
    EXPECT_EQ(trimmed_row(s, 16), "         PLAY AGAIN (Y/N)?");
    // The letter is never printed under the hand: a blank stands there.
    for (std::size_t i = 0; i + 1 < at_prompt.trace.size(); ++i)
      if (at_prompt.trace[i].event == "locate" && at_prompt.trace[i].args == "20 22") {
        EXPECT_EQ(at_prompt.trace[i + 1].args, "\" \" eol");
      }
    const headless_run done = run(keys + "YES{ENTER}n{ENTER}");
    EXPECT_EQ(done.args_of("hand_over"), std::vector<std::string>{"FOYER"});
    EXPECT_EQ(done.args_of("start").back(), "FOYER mode=" + number_text(mode));
  }
}

TEST(Quizabc, EscapeHandsOverToFoyer) {
  for (const char* keys : {"{ESC}", "5{ESC}", "AB{ESC}"}) {
    SCOPED_TRACE(keys);
    const headless_run run = run_headless("QUIZABC", keys, with_mode(2));
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"FOYER"});
    EXPECT_EQ(run.count("tab"), 0u);
  }
}

TEST(Quizabc, EachShowingClearsDrawsTheHandWithoutItsLetterAndHoldsIt) {
  const headless_run run = run_headless("QUIZABC", "{WAIT 2.5}{ESC}", with_mode(2));
  const int k = testing::last_item(run, letter_of_draw);
  ASSERT_NE(k, 0);
  if (letter(k) == "J" || letter(k) == "Z") GTEST_SKIP() << "the motions are checked below";
  std::vector<std::string> events;
  for (const trace_line& l : run.trace)
    events.push_back(l.args.empty() ? l.event : l.event + " " + l.args);
  const std::vector<std::string> showing = {
      "clear_screen",
      "draw \"S14\"",
      "locate 20 22",
      "print \" \" eol",
      "draw " +
          kolvari::quoted((letter(k) == "I" ? "C0M 150,100C3" : "C3") + letter_shape(k).joined()),
      "locate 22 20",
      "print \"TYPE THE LETTER         <ESC> FOR MENU\" eol",
      "pause 1"};
  // Start-up, the question's clearing, then three showings before the key is taken.
  std::vector<std::string> expected = {"start QUIZABC mode=2", "key_labels off", "clear_screen",
                                       "screen_mode graphics", "colours 1 7",    "clear_screen"};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), showing.begin(), showing.end());
  expected.insert(expected.end(), {"key 27", "hand_over FOYER"});
  events.resize(std::min(events.size(), expected.size()));
  EXPECT_EQ(events, expected);
}

// A start clock at which the first question of QUIZABC is letter `wanted`.
double clock_asking_first(int wanted) {
  for (int i = 0; i < 2000; ++i) {
    const double clock = 1000 + i * 0.37;
    const headless_run run = testing::run_programs(
        "QUIZABC",
        {{"QUIZABC",
          [](services& rt) -> std::unique_ptr<program> { return std::make_unique<quizabc>(rt); }}},
        "", 2, clock);
    if (testing::last_item(run, letter_of_draw) == wanted) return clock;
  }
  return -1;
}

TEST(Quizabc, HintAndTryAgainStandBesideEveryFrameOfJAndZ) {
  struct motion_case {
    char letter;
    std::size_t holds_per_showing;  // the motion's holds and the stand after it
  };
  for (const motion_case c : {motion_case{'J', 4}, motion_case{'Z', 6}}) {
    SCOPED_TRACE(c.letter);
    const int k = c.letter - 'A' + 1;
    const double clock = clock_asking_first(k);
    ASSERT_GE(clock, 0);
    struct held {
      std::string hint_22, hint_23, row_5;
    };
    std::vector<held> holds;
    // A wrong letter after the first showing: "TRY AGAIN." and the letter shown again.
    const headless_run run = testing::run_programs(
        "QUIZABC",
        {{"QUIZABC",
          [](services& rt) -> std::unique_ptr<program> { return std::make_unique<quizabc>(rt); }}},
        "A", 2, clock, [&](const screen& s) {
          holds.push_back({s.row_text(22).substr(19), s.row_text(23).substr(0, 17),
                           s.row_text(5).substr(9, 10)});
        });
    EXPECT_EQ(run.result.reason, "keys-exhausted");
    ASSERT_EQ(holds.size(), 2 * c.holds_per_showing + 1);  // two showings and the retry pause
    for (std::size_t i = 0; i < holds.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(holds[i].hint_22, "TYPE THE LETTER      ");
      EXPECT_EQ(holds[i].hint_23, "   <ESC> FOR MENU");
      // Z's frame at (100,100) reaches into row 5, so the first showing's row may hold bits of
      // the hand, but never the text.
      if (i < c.holds_per_showing) {
        EXPECT_EQ(holds[i].row_5.find_first_of("TRYAGIN."), std::string::npos);
      } else {
        EXPECT_EQ(holds[i].row_5, "TRY AGAIN.");
      }
    }
  }
}

TEST(Quizabc, LettersAnswerInEitherCaseAndOtherKeysAreIgnored) {
  struct key_case {
    const char* typed;
    bool answers;
  };
  const std::vector<key_case> cases = {
      {"a", true},  {"Z", true},  {"m", true},   {"0", false},    {"9", false},      {"@", false},
      {"[", false}, {"`", false}, {"{{", false}, {"{F2}", false}, {"{ENTER}", false}};
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.typed);
    const headless_run run = run_headless("QUIZABC", c.typed, with_mode(2));
    // A letter is an answer, right or wrong; any other key only shows the hand again.
    const std::vector<std::string> prints = run.args_of("print");
    const bool answered =
        std::find(prints.begin(), prints.end(), "\"CORRECT!\" eol") != prints.end() ||
        std::find(prints.begin(), prints.end(), "\"TRY AGAIN.\" eol") != prints.end();
    EXPECT_EQ(answered, c.answers);
    EXPECT_EQ(run.count("key"), 1u);
  }
}

}  // namespace
}  // namespace kolvari
