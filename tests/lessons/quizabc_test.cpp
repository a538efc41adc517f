#include "lessons/quizabc/quizabc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "runtime/font.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::headless_run;
using testing::run_headless;
using testing::run_setup;
using testing::with_mode;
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

enum class letter_plan { right, right_small, second_try, missed, ignored_then_right };

std::string keys_for(letter_plan p, int k) {
  switch (p) {
    case letter_plan::right:
      return letter(k);
    case letter_plan::right_small:
      return lower(k);
    case letter_plan::second_try:
      return other_letter(k) + lower(k);
    case letter_plan::missed:
      return lower(k % 26 + 1) + letter((k + 1) % 26 + 1);
    case letter_plan::ignored_then_right:
      return "5{F9}?" + letter(k);
  }
  return {};
}

// The count at the top right: right of asked, its last character in column 40.
std::vector<std::string> expected_count(int right, int asked) {
  const std::string count = std::to_string(right) + " OF " + std::to_string(asked);
  return {"locate 1 " + std::to_string(41 - count.size()), "print \"" + count + "\""};
}

// `right` and `asked` count the questions before this one.
std::vector<std::string> expected_feedback(letter_plan p, int k, bool sound, int right_before,
                                           int asked_before) {
  std::vector<std::string> out;
  auto verdict = [&](bool right) {
    const auto count = expected_count(right_before + right, asked_before + 1);
    out.insert(out.end(), count.begin(), count.end());
  };
  auto right = [&](const std::string& typed) {
    out.push_back(key_event(typed));
    verdict(true);
    out.insert(out.end(), {"locate 3 29", "print \"CORRECT!\" eol"});
    if (sound) out.push_back("tune \"L64O3CDEFGAB>C\"");
    out.push_back("delay 2001");
  };
  auto try_again = [&](const std::string& typed) {
    out.insert(out.end(), {key_event(typed), "locate 3 4", "print \"TRY AGAIN.\" eol", "pause 0"});
  };
  switch (p) {
    case letter_plan::right:
      right(letter(k));
      break;
    case letter_plan::right_small:
      right(lower(k));
      break;
    case letter_plan::second_try:
      try_again(other_letter(k)), right(lower(k));
      break;
    case letter_plan::ignored_then_right:
      out.insert(out.end(), {"key 53", "key 0;67", "key 63"});
      right(letter(k));
      break;
    case letter_plan::missed:
      try_again(lower(k % 26 + 1));
      out.push_back(key_event(letter((k + 1) % 26 + 1)));
      verdict(false);
      out.insert(out.end(),
                 {"locate 3 29", "print \"NO, IT'S \"", "print \"" + letter(k) + "\" eol"});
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
  const std::vector<letter_plan> plans = {
      letter_plan::right,  letter_plan::second_try, letter_plan::missed,     letter_plan::right_small, letter_plan::ignored_then_right,
      letter_plan::missed, letter_plan::right,      letter_plan::second_try, letter_plan::right_small, letter_plan::missed};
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
    std::vector<std::string> expected, counts_at_start;
    int right = 0;
    for (std::size_t q = 0; q < 10; ++q) {
      ASSERT_NE(asked[q], 0) << q;
      if (q > 0) {
        EXPECT_NE(asked[q], asked[q - 1]);
      }
      const int n = static_cast<int>(q);
      const std::vector<std::string> e = expected_feedback(plans[q], asked[q], mode == 1, right, n);
      expected.insert(expected.end(), e.begin(), e.end());
      counts_at_start.push_back(expected_count(right, n)[1]);
      if (plans[q] != letter_plan::missed) ++right;
    }
    EXPECT_EQ(feedback(at_prompt), expected);
    // Each question starts with the count of the questions before it beside the blank; a J or
    // Z stopped by a wrong key is drawn anew with the same count.
    std::vector<std::string> counts_seen;
    for (std::size_t i = 0; i + 3 < at_prompt.trace.size(); ++i)
      if (at_prompt.trace[i].args == "20 22")
        counts_seen.push_back("print " + at_prompt.trace[i + 3].args);
    counts_seen.erase(std::unique(counts_seen.begin(), counts_seen.end()), counts_seen.end());
    EXPECT_EQ(counts_seen, counts_at_start);
    const screen& s = at_prompt.final_screen();
    EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 7 OUT OF 10.");
    EXPECT_EQ(trimmed_row(s, 3), "         MISSED WERE:");
    for (std::size_t q = 0; q < 10; ++q)
      EXPECT_EQ(trimmed_row(s, 5 + static_cast<int>(q)),
                plans[q] == letter_plan::missed ? "         " + letter(asked[q]) : "")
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

TEST(Quizabc, TheHandIsDrawnOnceAndStandsUntilAKeyIsAnsweredAtOnce) {
  const headless_run run = run_headless("QUIZABC", "{WAIT 2.5}{ESC}", with_mode(2));
  const int k = testing::last_item(run, letter_of_draw);
  ASSERT_NE(k, 0);
  if (letter(k) == "J" || letter(k) == "Z") GTEST_SKIP() << "the motions are checked below";
  std::vector<std::string> events;
  for (const trace_line& l : run.trace)
    events.push_back(l.args.empty() ? l.event : l.event + " " + l.args);
  // Start-up, the question's clearing, then the one showing; no pause, no clearing, no draw
  // until the key.
  const std::vector<std::string> expected = {
      "start QUIZABC mode=2", "key_labels off", "clear_screen", "screen_mode graphics", "colours 1 7",
      "clear_screen", "clear_screen", "draw \"S14\"", "locate 20 22", "print \" \" eol",
      "locate 1 35", "print \"0 OF 0\"", "locate 22 20",
      "print \"TYPE THE LETTER         <ESC> FOR MENU\" eol",
      "draw " + kolvari::quoted((letter(k) == "I" ? "C0M 150,100C3" : "C3") + letter_shape(k).joined()),
      "key 27", "hand_over FOYER"};
  events.resize(std::min(events.size(), expected.size()));
  EXPECT_EQ(events, expected);
  for (const trace_line& l : run.trace)
    if (l.event == "key") {
      EXPECT_NEAR(l.t, 2.5, kolvari::services::poll_wait + 1e-9) << "the key waited";
    }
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
    std::size_t holds;  // of one motion
  };
  for (const motion_case c : {motion_case{'J', 3}, motion_case{'Z', 5}}) {
    SCOPED_TRACE(c.letter);
    const int k = c.letter - 'A' + 1;
    const double clock = clock_asking_first(k);
    ASSERT_GE(clock, 0);
    struct held {
      double t;
      std::string hint_22, hint_23, try_again;
    };
    std::vector<held> holds;
    const auto tried = quizabc::try_again_text;
    // A wrong letter while the hand moves: it stops the motion at once, "TRY AGAIN." comes,
    // and the motion starts again from its first place, with the texts beside it.
    const headless_run run = testing::run_programs(
        "QUIZABC",
        {{"QUIZABC",
          [](services& rt) -> std::unique_ptr<program> { return std::make_unique<quizabc>(rt); }}},
        "{WAIT 0.5}A", 2, clock, [&](const screen& s) {
          holds.push_back({0, s.row_text(22).substr(19), s.row_text(23).substr(0, 17),
                           s.row_text(tried.row).substr(static_cast<std::size_t>(tried.column - 1), 10)});
        });
    EXPECT_EQ(run.result.reason, "keys-exhausted");
    // The first hold, ended by the key; the retry's pause; one whole motion.
    ASSERT_EQ(holds.size(), 2 + c.holds);
    const auto keys = run.args_of("key");
    ASSERT_EQ(keys.size(), 1u);
    for (const trace_line& l : run.trace)
      if (l.event == "key") {
        EXPECT_NEAR(l.t, 0.5, 1e-9) << "the key waited for the hold";
      }
    for (std::size_t i = 0; i < holds.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(holds[i].hint_22, "TYPE THE LETTER      ");
      EXPECT_EQ(holds[i].hint_23, "   <ESC> FOR MENU");
      EXPECT_EQ(holds[i].try_again, i == 0 ? std::string(10, ' ') : "TRY AGAIN.");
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

// Every pixel the hand of letter k covers at any place it is shown, drawn as QUIZABC draws it,
// for a right-handed or a left-handed signer.
std::vector<bool> hand_reach(int k, bool left_handed = false) {
  testing::bench_services b;
  comforts c;
  c.left_handed = left_handed;
  b.rt.set_comforts(c);
  b.graphics();
  std::vector<bool> reach(screen::width * screen::height);
  auto take = [&] {
    const auto& px = b.rt.current_screen().pixels();
    for (std::size_t i = 0; i < px.size(); ++i)
      if (px[i] != 0) reach[i] = true;
  };
  draw_letter(b.rt, k, [&] {
    take();
    return true;
  });
  take();
  return reach;
}

TEST(Quizabc, ItsTextsTouchNoHandOfTheAlphabet) {
  struct text_case {
    const char* name;
    quizabc::text_place at;
    std::string text;
  };
  const std::vector<text_case> texts = {
      {"hint", {22, 20}, quizabc::hint_line},
      {"right", quizabc::right_text, "CORRECT!"},
      {"try again", quizabc::try_again_text, "TRY AGAIN."},
      {"wrong", quizabc::wrong_text, "NO, IT'S W"},  // the widest letter
      {"score", {quizabc::score_row, 33}, "10 OF 10"},  // the widest count
  };
  for (int n = 0; n < 2 * letter_count; ++n) {
    const int k = n % letter_count + 1;
    const bool left_handed = n >= letter_count;
    SCOPED_TRACE(letter(k) + (left_handed ? " left-handed" : ""));
    const std::vector<bool> reach = hand_reach(k, left_handed);
    ASSERT_GT(std::count(reach.begin(), reach.end(), true), 100) << "no hand drawn";
    for (const text_case& t : texts) {
      SCOPED_TRACE(t.name);
      // The cells the text's characters take, wrapping at the 40th column, and the pixel
      // round each: a text touching a fingertip is as hard to read as one crossing a finger.
      int row = t.at.row, column = t.at.column, touching = 0;
      for (std::size_t i = 0; i < t.text.size(); ++i, ++column) {
        if (column > 40) ++row, column = 1;
        for (int y = (row - 1) * 8 - 1; y <= row * 8; ++y)
          for (int x = (column - 1) * 8 - 1; x <= column * 8; ++x)
            if (x >= 0 && y >= 0 && x < screen::width && y < screen::height)
              touching += reach[static_cast<std::size_t>(y) * screen::width + x];
      }
      EXPECT_EQ(touching, 0) << "hand pixels at or next to the text";
    }
  }
}

// The old places of "TRY AGAIN." (K's fingers cross it) and "CORRECT!" (E's fingertips) do
// touch hands: the check above can fail.
TEST(Quizabc, TheOldPlacesOfItsTextsTouchedHands) {
  struct old_case {
    char letter;
    int row, column, length;
  };
  for (const old_case c : {old_case{'K', 5, 10, 10}, old_case{'E', 6, 25, 8}}) {
    SCOPED_TRACE(c.letter);
    const std::vector<bool> reach = hand_reach(c.letter - 'A' + 1);
    int touching = 0;
    for (int y = (c.row - 1) * 8 - 1; y <= c.row * 8; ++y)
      for (int x = (c.column - 1) * 8 - 1; x <= (c.column + c.length - 1) * 8; ++x)
        touching += reach[static_cast<std::size_t>(y) * screen::width + x];
    EXPECT_GT(touching, 0);
  }
}

}  // namespace
}  // namespace kolvari
