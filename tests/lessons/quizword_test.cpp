#include "lessons/quizword/quizword.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/quizword/words.h"
#include "lessons/traits/traits.h"
#include "tests/alphabet/hand_pixels.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::headless_run;
using testing::trace_line;
using testing::trimmed_row;

// The answer to the length question for words of any length.
const std::string any_length = "4{ENTER}";

struct quiz_setup {
  float mode = 3;  // as ANNEX's questions leave it
  double clock = 0;
  std::span<const char* const> words = quizword_words();
  std::function<void(const screen&)> on_hold = {};
  std::function<void(const missed_word&)> on_miss = {};
};

// QUIZWORD over `words` in a suite where ANNEX ends the run.
headless_run run_quiz(const std::string& keys, quiz_setup setup = {}) {
  const auto words = setup.words;
  auto on_miss = setup.on_miss;
  return testing::run_programs("QUIZWORD",
                               {{"QUIZWORD",
                                 [words, on_miss](services& rt) -> std::unique_ptr<program> {
                                   auto q = std::make_unique<quizword>(rt, words);
                                   q->on_miss = on_miss;
                                   return q;
                                 }}},
                               keys, setup.mode, setup.clock, std::move(setup.on_hold));
}

std::string event_text(const trace_line& l) {
  return l.args.empty() ? l.event : l.event + " " + l.args;
}

// The letter whose hand a draw starts, 0 for any other draw: show_letter starts every hand at
// y = 100, from the centre or carried there by an unseen line. I and J have one hand; I's
// line is written "M 150", J's "M150".
int letter_started(const std::string& draw) {
  static const std::regex start("\"(C3|C0M( ?)[0-9]+,100C3)(.*)\"");
  std::smatch m;
  if (!std::regex_match(draw, m, start)) return 0;
  for (int k = 1; k <= letter_count; ++k) {
    const char letter = letter_shape(k).letter;
    if (letter == 'I' && m[2] != " ") continue;
    if (letter == 'J' && m[2] != "") continue;
    if (m[3] == letter_shape(k).joined()) return k;
  }
  return 0;
}

// The letters spelled from trace line `from` on.
std::string letters_shown(const headless_run& run, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < run.trace.size(); ++i)
    if (run.trace[i].event == "draw")
      if (const int k = letter_started(run.trace[i].args)) out += static_cast<char>('A' + k - 1);
  return out;
}

// After the last key and the last wait after an answer, which follows a miss's replay.
std::size_t after_last_answer(const headless_run& run) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < run.trace.size(); ++i)
    if (run.trace[i].event == "key" || run.trace[i].event == "delay") from = i + 1;
  return from;
}

// The word a run ends on: the letters spelled since the last answer.
std::string word_asked(const headless_run& run) {
  return letters_shown(run, after_last_answer(run));
}

std::string squeezed(const std::string& w) {
  std::string out;
  for (char c : w)
    if (c != ' ') out += c;
  return out;
}

// The word of the table that a run spelled, its blank put back.
std::string table_word(const std::string& letters) {
  for (const char* w : quizword_words())
    if (squeezed(w) == letters) return w;
  return letters;
}

std::string lower(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

// The words "NO, IT WAS " told, once each: the verdict stands again through the replay.
std::vector<std::string> words_told(const headless_run& run) {
  std::vector<std::string> told;
  for (const std::string& p : run.args_of("print"))
    if (p.rfind("\"NO, IT WAS ", 0) == 0) told.push_back(p.substr(12, p.size() - 12 - 5));
  told.erase(std::unique(told.begin(), told.end()), told.end());
  return told;
}

// Builds a script word by word: each run replays the keys so far and ends at the answer's
// first poll, and `keys_for` answers the word it spelled.
std::string answer_words(const std::string& start, const quiz_setup& setup, int count,
                         const std::function<std::string(int, const std::string&)>& keys_for,
                         std::vector<std::string>* asked = nullptr) {
  std::string script = start;
  for (int q = 0; q < count; ++q) {
    const std::string w = table_word(word_asked(run_quiz(script, setup)));
    if (asked) asked->push_back(w);
    script += keys_for(q, w);
  }
  return script;
}

// ---- The words ---------------------------------------------------------------------------

TEST(QuizwordWords, EveryLessonWordAndManyMoreInCapitals) {
  const auto words = quizword_words();
  std::set<std::string> table;
  for (const char* w : words) {
    EXPECT_TRUE(table.insert(w).second) << w << " twice";
    const std::string s = w;
    EXPECT_EQ(s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ "), std::string::npos) << s;
    if (s.find(' ') != std::string::npos) {
      EXPECT_EQ(s, "MAKE UP");
    }
  }
  std::size_t lesson_words = 0;
  for (const lesson_description* l : {&curtain1_lesson(), &curtain2_lesson(), &curtain3_lesson(),
                                      &traits_lesson(), &moods_lesson(), &hearts_lesson()})
    for (const sign_script& s : l->signs) {
      EXPECT_EQ(table.count(s.word), 1u) << s.word << " of " << l->name;
      ++lesson_words;
    }
  EXPECT_EQ(lesson_words, 45u);
  EXPECT_GE(table.size(), lesson_words + 150);
  // Each length has enough words that a test never needs one twice.
  for (auto length : {word_length::short_words, word_length::medium_words, word_length::long_words,
                      word_length::any_length}) {
    const auto n =
        std::count_if(words.begin(), words.end(), [&](const char* w) { return fits(w, length); });
    EXPECT_GE(n, questions_per_game) << static_cast<int>(length);
  }
}

TEST(QuizwordWords, LengthsCountLettersNotBlanks) {
  struct c {
    const char* word;
    int letters;
    word_length length;
  };
  const c cases[] = {
      {"GO", 2, word_length::short_words},           {"LOVE", 4, word_length::short_words},
      {"DRAMA", 5, word_length::medium_words},       {"MAKE UP", 6, word_length::medium_words},
      {"JEALOUS", 7, word_length::medium_words},     {"BRIGHTER", 8, word_length::long_words},
      {"ENTHUSIASTIC", 12, word_length::long_words},
  };
  for (const c& t : cases) {
    EXPECT_EQ(letters_in(t.word), t.letters) << t.word;
    for (auto l : {word_length::short_words, word_length::medium_words, word_length::long_words})
      EXPECT_EQ(fits(t.word, l), l == t.length) << t.word << " " << static_cast<int>(l);
    EXPECT_TRUE(fits(t.word, word_length::any_length)) << t.word;
  }
}

// ---- The letters confused ------------------------------------------------------------------

TEST(QuizwordConfusions, ShownAndTypedLineUpLetterByLetter) {
  struct c {
    const char* shown;
    const char* typed;
    std::vector<letter_confusion> confused;
  };
  const std::vector<c> cases = {
      {"VILLAIN", "VILLAIN", {}},
      {"LOVE", "LOBE", {{'V', 'B'}}},
      {"AB", "BA", {{'A', 'B'}, {'B', 'A'}}},  // one length: place by place, no reordering
      {"MAKE UP", "make op", {{'U', 'O'}}},   // capitals without blanks
      {"CAT", "c a t", {}},
      // A letter missed or added is no confusion, wherever it stands.
      {"VILLAIN", "VILAIN", {}},
      {"LOVE", "OVE", {}},
      {"CAT", "CAAT", {}},
      {"BALLET", "BALET", {}},
      // The line-up that leaves fewest pairs unequal: a letter left out and one confused.
      {"VILLAIN", "VILIAN", {{'L', 'I'}}},
      {"THEATER", "THEATRE", {{'E', 'R'}, {'R', 'E'}}},
      {"STAGE", "STAGGE", {}},
      {"COSTUME", "COSTUNE", {{'M', 'N'}}},
      // Of line-ups as good, the one that pairs from the start.
      {"CAT", "XY", {{'C', 'X'}, {'A', 'Y'}}},
      {"A", "XY", {{'A', 'X'}}},
      {"ABA", "C", {{'A', 'C'}}},
      {"LOVE", "", {}},
      {"", "QX", {}},
  };
  for (const c& t : cases)
    EXPECT_EQ(confused_letters(t.shown, t.typed), t.confused) << t.shown << " / " << t.typed;
}

// ---- The questions before the words ------------------------------------------------------

TEST(Quizword, AsksTheLengthInTheMenusStyleAndRefusesAsTheMainMenuDoes) {
  struct c {
    const char* keys;
    int rules;  // times the red rule was written
    std::vector<std::pair<int, std::string>> rows;
  };
  const c cases[] = {
      {"", 1, {{23, "     Press number for choice?"}}},
      {"0{ENTER}5{ENTER}2.5{ENTER}x{ENTER}{ENTER}x{ESC}{ENTER}-1{ENTER}",
       8,
       {{23, "     Press number for choice?"}, {24, ""}}},
      {"4", 1, {{23, "     Press number for choice? 4"}}},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.keys);
    const headless_run run = run_quiz(t.keys);
    EXPECT_EQ(run.result.reason, "keys-exhausted");
    EXPECT_EQ(run.count("draw"), 0u);
    const screen& s = run.final_screen();
    EXPECT_EQ(s.mode(), screen_mode::text);
    EXPECT_NE(s.row_text(1).find("Read Fingerspelling"), std::string::npos);
    EXPECT_EQ(s.cell(1, 8).fg, 11);
    EXPECT_EQ(s.border(), 9);
    // The four lengths in yellow, numbered in column 8, the dash in column 22.
    int choices = 0;
    for (int r = 4; r <= 20; ++r) {
      const std::string row = s.row_text(r);
      if (row[6] != '>') continue;
      ++choices;
      EXPECT_EQ(row[7], '0' + choices) << r;
      EXPECT_EQ(row[21], '-') << r;
      EXPECT_EQ(s.cell(r, 7).fg, 14) << r;
    }
    EXPECT_EQ(choices, 4);
    for (const auto& [r, text] : t.rows) EXPECT_EQ(trimmed_row(s, r), text) << r;
    std::size_t rules = 0;
    for (const auto& p : run.args_of("print"))
      if (p.find(" >>>>>====") == 1) ++rules;
    EXPECT_EQ(rules, static_cast<std::size_t>(t.rules));
  }
}

// Each accepted length starts the words at once on the lesson screen; MODE, set by ANNEX's
// questions, is left as it was.
TEST(Quizword, AnAcceptedLengthStartsTheWordsAndKeepsMode) {
  for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f}) {
    for (const char* keys : {"1{ENTER}", "2{ENTER}", "3{ENTER}", "4{ENTER}", "x{ENTER}4.0{ENTER}"}) {
      SCOPED_TRACE(std::string(keys) + " mode " + std::to_string(mode));
      const headless_run run = run_quiz(std::string(keys) + "{ESC}{ESC}", {.mode = mode});
      EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"ANNEX"});
      EXPECT_FLOAT_EQ(run.result.mode, mode);
      EXPECT_FALSE(letters_shown(run).empty()) << "a word is spelled before the first key";
      const std::vector<std::string> screen_set_up = {"key_labels off", "clear_screen",
                                                      "screen_mode graphics", "colours 1 7"};
      // After the last answer that was not the Esc of the second asking.
      std::vector<std::string> after_question, after_answer;
      for (std::size_t i = 0; i < run.trace.size(); ++i)
        if (run.trace[i].event == "input" && run.trace[i].args.find("\"Press number") == 0 &&
            i + 4 < run.trace.size()) {
          after_question = after_answer;
          after_answer.clear();
          for (std::size_t j = i + 1; j <= i + 4; ++j) after_answer.push_back(event_text(run.trace[j]));
        }
      EXPECT_EQ(after_question, screen_set_up);
    }
  }
}

// ---- Answers -----------------------------------------------------------------------------

enum class word_plan { right, small_with_blanks, second_try, missed, edited, ignored_keys };

std::string keys_for(word_plan p, const std::string& w) {
  switch (p) {
    case word_plan::right:
      return w + "{ENTER}";
    case word_plan::small_with_blanks:
      return lower(w.substr(0, 1)) + " " + lower(w.substr(1)) + " {ENTER}";
    case word_plan::second_try:
      return "QX{ENTER}" + w + "{ENTER}";
    case word_plan::missed:
      return "QX{ENTER}XQ{ENTER}";
    // Backspace takes back what it follows; Enter alone is no answer.
    case word_plan::edited:
      return "{ENTER}Q{BS}" + w + "Z{BS}{ENTER}";
    // Digits, signs and keys without a character are no part of an answer.
    case word_plan::ignored_keys:
      return "7" + w + "?{F9}{UP}.{ENTER}";
  }
  return {};
}

const std::vector<std::string> right_tune = {"tune \"L64O3CDEFGAB>C\""};
const std::vector<std::string> wrong_sweep = {"tone 130 2", "tone 125 2", "tone 120 2",
                                              "tone 115 2"};

// The events after an answer's Enter, up to the next word: the verdicts, the sounds, the
// waits and the count.
std::vector<std::string> expected_verdict(word_plan p, const std::string& w, float mode,
                                          const std::string& count) {
  std::vector<std::string> out;
  auto add = [&](const std::vector<std::string>& e) { out.insert(out.end(), e.begin(), e.end()); };
  if (p == word_plan::second_try || p == word_plan::missed)
    add({"locate 21 1", "print \"TRY AGAIN.\" eol", "pause 1"});
  const bool right = p != word_plan::missed;
  add({"locate 21 12", right ? "print \"CORRECT!\" eol" : "print \"NO, IT WAS " + w + "\" eol"});
  if (mode == 3)
    add({"locate 1 1", "print \"SPEED 1.5   + - TO CHANGE\"",
         "locate 1 " + std::to_string(41 - count.size()), "print \"" + count + "\""});
  if (mode == 1) add(right ? right_tune : wrong_sweep);
  if (right) add({"delay 2001"});  // a miss waits after its replay
  return out;
}

// The events of the answers: from each word's first key up to the next clearing, without the
// keys and the echo of the answer line.
std::vector<std::string> verdicts(const headless_run& run) {
  std::vector<std::string> out;
  bool answering = false;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const trace_line& l = run.trace[i];
    if (l.event == "key") answering = true;
    if (l.event == "clear_screen" || l.event == "end") answering = false;
    if (!answering || l.event == "key" || l.event == "input") continue;
    if (l.event == "locate" && l.args == "24 1") continue;
    if (l.event == "print" && l.args.rfind("\"? ", 0) == 0) continue;
    out.push_back(event_text(l));
  }
  return out;
}

TEST(Quizword, ATestOfTenWordsAsATable) {
  const std::vector<word_plan> plans = {
      word_plan::right,  word_plan::second_try,   word_plan::missed, word_plan::small_with_blanks, word_plan::edited,
      word_plan::missed, word_plan::ignored_keys, word_plan::right,  word_plan::second_try,        word_plan::missed};
  struct mode_case {
    const char* questions;
    float mode;
  };
  for (const mode_case m : {mode_case{"2{ENTER}", 1}, mode_case{"4{ENTER}", 2},
                            mode_case{"3{ENTER}", 0}}) {
    SCOPED_TRACE(m.mode);
    std::vector<missed_word> misses;
    quiz_setup setup{.mode = m.mode, .clock = 3600 + 100 * m.mode};
    std::vector<std::string> asked;
    const std::string keys = answer_words(
        m.questions, setup, 10, [&](int q, const std::string& w) { return keys_for(plans[q], w); },
        &asked);
    setup.on_miss = [&](const missed_word& w) { misses.push_back(w); };
    const headless_run at_prompt = run_quiz(keys, setup);
    // Each miss is told once, with what was typed last and the letters it confused.
    std::vector<std::string> missed_words;
    for (std::size_t q = 0; q < 10; ++q)
      if (plans[q] == word_plan::missed) missed_words.push_back(asked[q]);
    ASSERT_EQ(misses.size(), missed_words.size());
    for (std::size_t i = 0; i < misses.size(); ++i) {
      EXPECT_EQ(misses[i].word, missed_words[i]);
      EXPECT_EQ(misses[i].typed, "XQ");
      EXPECT_FLOAT_EQ(misses[i].speed, 1.5f);
      EXPECT_EQ(misses[i].confused, confused_letters(missed_words[i], "XQ"));
      EXPECT_FALSE(misses[i].confused.empty());
    }
    std::vector<std::string> expected;
    for (std::size_t q = 0; q < 10; ++q) {
      const auto e = expected_verdict(plans[q], asked[q], m.mode, "");
      expected.insert(expected.end(), e.begin(), e.end());
    }
    EXPECT_EQ(verdicts(at_prompt), expected);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 10u) << "a word twice";
    const screen& s = at_prompt.final_screen();
    EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 7 OUT OF 10.");
    EXPECT_EQ(trimmed_row(s, 3), "         MISSED WERE:");
    for (std::size_t q = 0; q < 10; ++q)
      EXPECT_EQ(trimmed_row(s, 5 + static_cast<int>(q)),
                plans[q] == word_plan::missed ? "         " + asked[q] : "")
          << q;
    EXPECT_EQ(trimmed_row(s, 16), "         PLAY AGAIN (Y/N)?");
    // A blank stands under every hand but those of a missed word's replay, which print the
    // word letter by letter.
    std::string printed, replayed;
    for (const std::string& w : missed_words) replayed += squeezed(w);
    for (std::size_t i = 0; i + 1 < at_prompt.trace.size(); ++i)
      if (event_text(at_prompt.trace[i]) == "locate 20 22" &&
          at_prompt.trace[i + 1].args != "\" \" eol")
        printed += at_prompt.trace[i + 1].args.substr(1, 1);
    EXPECT_EQ(printed, replayed);
    const headless_run done = run_quiz(keys + "yes{ENTER}n{ENTER}", setup);
    EXPECT_EQ(done.args_of("hand_over"), std::vector<std::string>{"ANNEX"});
    EXPECT_FLOAT_EQ(done.result.mode, m.mode);
  }
}

TEST(Quizword, PracticeCountsRightWordsOfAllWords) {
  const std::vector<word_plan> plans = {word_plan::right, word_plan::missed, word_plan::second_try,
                                   word_plan::small_with_blanks, word_plan::missed};
  const quiz_setup setup{.clock = 5000};
  std::vector<std::string> asked;
  const std::string keys = answer_words(
      any_length, setup, 5, [&](int q, const std::string& w) { return keys_for(plans[q], w); },
      &asked);
  const headless_run run = run_quiz(keys, setup);
  std::vector<std::string> expected;
  const char* counts[] = {"1 OF 1", "1 OF 2", "2 OF 3", "3 OF 4", "3 OF 5"};
  for (std::size_t q = 0; q < 5; ++q) {
    const auto e = expected_verdict(plans[q], asked[q], 3, counts[q]);
    expected.insert(expected.end(), e.begin(), e.end());
  }
  EXPECT_EQ(verdicts(run), expected);
  for (std::size_t q = 1; q < 5; ++q) EXPECT_NE(asked[q], asked[q - 1]) << q;
  // The sixth word stands with the count on row 1 at the right.
  EXPECT_EQ(trimmed_row(run.final_screen(), 1), "SPEED 1.5   + - TO CHANGE         3 OF 5");
  EXPECT_EQ(trimmed_row(run.final_screen(), 22), quizword::hint_line);
  EXPECT_EQ(trimmed_row(run.final_screen(), 24), "? _");
}

TEST(Quizword, AnswerLineShowsWhatIsTyped) {
  struct c {
    const char* typed;
    const char* row_24;
  };
  const c cases[] = {
      {"", "? _"},         {"ab", "? ab_"},   {"ab{BS}", "? a_"},
      {"{BS}{BS}", "? _"}, {"a b", "? a b_"}, {"a1?{F9}b", "? ab_"},
      {"+", "? _"},        {"x+y", "? xy_"},  {"{ENTER}", "? _"},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.typed);
    const headless_run run = run_quiz(any_length + t.typed);
    EXPECT_EQ(trimmed_row(run.final_screen(), 24), t.row_24);
    EXPECT_EQ(run.count("hand_over"), 0u);
  }
  // No more than fits the row.
  const headless_run run = run_quiz(any_length + std::string(40, 'a'));
  EXPECT_EQ(trimmed_row(run.final_screen(), 24), "? " + std::string(30, 'a') + "_");
}

// Esc at a word goes back one menu, to the length question, and Esc there to ANNEX.
TEST(Quizword, EscapeAtAWordGoesBackToTheLengthQuestionAndThereToAnnex) {
  struct c {
    const char* keys;
    float mode;
  };
  for (const c t : {c{"4{ENTER}{ESC}", 3}, c{"1{ENTER}ab{ESC}", 3}, c{"3{ENTER}{ESC}", 1},
                    c{"4{ENTER}QX{ENTER}{ESC}", 2}, c{"2{ENTER} {ESC}", 3},
                    c{"2{ENTER}+-{ESC}", 0}}) {
    SCOPED_TRACE(t.keys);
    const headless_run back = run_quiz(t.keys, {.mode = t.mode, .clock = 777});
    EXPECT_EQ(back.count("hand_over"), 0u);
    EXPECT_EQ(back.count("tab"), 0u) << "no score screen";
    EXPECT_EQ(back.final_screen().mode(), screen_mode::text);
    EXPECT_NE(back.final_screen().row_text(1).find("Read Fingerspelling"), std::string::npos);
    EXPECT_EQ(trimmed_row(back.final_screen(), 23), "     Press number for choice?");
    const headless_run out = run_quiz(std::string(t.keys) + "{ESC}", {.mode = t.mode, .clock = 777});
    EXPECT_EQ(out.args_of("hand_over"), std::vector<std::string>{"ANNEX"});
    EXPECT_FLOAT_EQ(out.result.mode, t.mode);
  }
  // At the play-again question too; what was typed before Esc is an answer, refused.
  std::string game = "1{ENTER}";
  for (int i = 0; i < 10; ++i) game += keys_for(word_plan::missed, "");
  const headless_run refused = run_quiz(game + "x{ESC}{ENTER}", {.mode = 2, .clock = 5});
  EXPECT_EQ(trimmed_row(refused.final_screen(), 16), "         PLAY AGAIN (Y/N)?");
  const headless_run back = run_quiz(game + "{ESC}", {.mode = 2, .clock = 5});
  EXPECT_EQ(back.count("hand_over"), 0u);
  EXPECT_NE(back.final_screen().row_text(1).find("Read Fingerspelling"), std::string::npos);
  const headless_run out = run_quiz(game + "{ESC}{ESC}", {.mode = 2, .clock = 5});
  EXPECT_EQ(out.args_of("hand_over"), std::vector<std::string>{"ANNEX"});
}

// A length chosen again after Esc starts afresh: a whole test of ten, the count from nothing.
TEST(Quizword, ALengthChosenAgainStartsAfresh) {
  std::string keys = "4{ENTER}" + keys_for(word_plan::missed, "") + "{ESC}2{ENTER}";
  for (int i = 0; i < 10; ++i) keys += keys_for(word_plan::missed, "");
  const headless_run test = run_quiz(keys, {.mode = 2, .clock = 31});
  EXPECT_EQ(words_told(test).size(), 11u);
  EXPECT_EQ(test.count("tab"), 12u) << "one score screen, after ten words of the second choice";
  EXPECT_EQ(trimmed_row(test.final_screen(), 1), "         YOUR SCORE = 0 OUT OF 10.");

  static const char* const one[] = {"CAT"};
  const headless_run practice =
      run_quiz("4{ENTER}CAT{ENTER}CAT{ENTER}{ESC}1{ENTER}", {.clock = 31, .words = one});
  EXPECT_EQ(trimmed_row(practice.final_screen(), 1), "SPEED 1.5   + - TO CHANGE         0 OF 0");
}

// ---- Speed and replays -------------------------------------------------------------------

struct showing {
  std::vector<double> stands;  // pauses
  std::vector<double> gaps;    // holds
};

// The showings of a run's words: one from the start, one after each key that starts one, and
// one after each wait after an answer.
std::vector<showing> showings(const headless_run& run) {
  std::vector<showing> out;
  bool open = false;
  for (const trace_line& l : run.trace) {
    if (l.event == "key" || l.event == "delay") open = false;
    if (l.event == "draw" && letter_started(l.args) && !open) {
      out.push_back({});
      open = true;
    }
    if (!open) continue;
    if (l.event == "pause") out.back().stands.push_back(std::stod(l.args));
    if (l.event == "hold") out.back().gaps.push_back(std::stod(l.args));
  }
  return out;
}

// Every hand of a showing stands three quarters of a letter's time, and a gap of a quarter,
// a third of the stand, follows each letter.
void expect_speed(const showing& s, double letters_per_second, const std::string& what) {
  ASSERT_FALSE(s.stands.empty()) << what;
  for (double p : s.stands) EXPECT_NEAR(p, 0.75 / letters_per_second, 1e-6) << what;
  for (double h : s.gaps) EXPECT_NEAR(h, 0.25 / letters_per_second, 1e-6) << what;
}

TEST(Quizword, ASpaceFirstReplaysAtHalfTheSpeedButNotBelowHalfALetter) {
  struct c {
    std::string keys;
    std::vector<double> speeds;  // of the showings
  };
  const std::vector<c> cases = {
      {"", {1.5}},
      {" ", {1.5, 0.75}},
      {"   ", {1.5, 0.75, 0.5, 0.5}},
      {"+++++++ ", {1.5, 0.75}},    // the showing before is halved, not the speed
      {"QX{ENTER} ", {1.5, 0.75}},  // after a wrong try too
      {"a ", {1.5}},                // a blank after a letter is typed
      {"a{BS} ", {1.5, 0.75}},      // the answer is empty again
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.keys);
    const headless_run run = run_quiz(any_length + t.keys, {.clock = 42});
    const auto shown = showings(run);
    ASSERT_EQ(shown.size(), t.speeds.size());
    // Every showing spells the same word, a gap after each of its letters and blanks.
    const std::string all = letters_shown(run);
    const std::size_t n = all.size() / shown.size();
    const std::string w = table_word(all.substr(0, n));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      expect_speed(shown[i], t.speeds[i], "showing " + std::to_string(i));
      EXPECT_EQ(shown[i].gaps.size(), w.size()) << w;
      EXPECT_EQ(all.substr(i * n, n), squeezed(w));
    }
  }
}

// After the second wrong try: the verdict and the sound, the word once more at half the speed
// of its latest showing with each letter under its hand, the header at that speed, then the
// wait and the next word. The miss is told once, before the replay.
TEST(Quizword, AMissedWordIsSpelledOnceMoreSlowerWithItsLetters) {
  struct c {
    std::string before;  // keys at the word before the two wrong tries
    float mode;
    double replay;          // letters a second
    const char* replay_at;  // as the header shows it
    const char* set_after;
  };
  const std::vector<c> cases = {
      {"", 3, 0.75, "0.75", "1.5"},
      {"", 1, 0.75, "0.75", "1.5"},
      {" ", 2, 0.5, "0.5", "1.5"},      // the space's showing at 0.75, halved, held at 0.5
      {"++", 3, 0.75, "0.75", "2.5"},   // the word's own showing, not the speed set since
      {"+++++++", 2, 0.75, "0.75", "5.0"},
  };
  static const char* const one[] = {"BALLET"};
  for (const c& t : cases) {
    SCOPED_TRACE(t.before + " mode " + std::to_string(t.mode));
    std::vector<missed_word> misses;
    const headless_run run =
        run_quiz(any_length + t.before + "QX{ENTER}xq{ENTER}",
                 {.mode = t.mode, .clock = 7, .words = one,
                  .on_miss = [&](const missed_word& w) { misses.push_back(w); }});
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].word, "BALLET");
    EXPECT_EQ(misses[0].typed, "xq");
    EXPECT_FLOAT_EQ(misses[0].speed, 1.5f);
    EXPECT_EQ(misses[0].confused, (std::vector<letter_confusion>{{'B', 'X'}, {'A', 'Q'}}));

    const auto shown = showings(run);
    ASSERT_EQ(shown.size(), t.before == " " ? 4u : 3u) << "the replay, then the next word";
    expect_speed(shown[shown.size() - 2], t.replay, "the replay");

    std::size_t verdict = 0, wait = 0;
    for (std::size_t i = 0; i < run.trace.size(); ++i) {
      if (!verdict && event_text(run.trace[i]) == "print \"NO, IT WAS BALLET\" eol") verdict = i;
      if (verdict && !wait && event_text(run.trace[i]) == "delay 2000") wait = i;
    }
    ASSERT_GT(verdict, 0u);
    ASSERT_GT(wait, verdict);
    std::vector<std::string> tones, statuses;
    std::string printed;
    std::size_t first_draw = 0, last_hold = 0;
    for (std::size_t i = verdict; i < wait; ++i) {
      const trace_line& l = run.trace[i];
      if (l.event == "tone") {
        tones.push_back(event_text(l));
        EXPECT_EQ(first_draw, 0u) << "the sound before the replay";
      }
      if (l.event == "draw" && !first_draw) first_draw = i;
      if (l.event == "hold") last_hold = i;
      if (l.event == "print" && l.args.rfind("\"SPEED ", 0) == 0) statuses.push_back(l.args);
      if (event_text(l) == "locate 20 22") printed += run.trace[i + 1].args.substr(1, 1);
    }
    EXPECT_EQ(tones, t.mode == 1 ? wrong_sweep : std::vector<std::string>{});
    EXPECT_EQ(printed, "BALLET");
    EXPECT_GT(first_draw, 0u);
    EXPECT_GT(last_hold, first_draw) << "the wait follows the whole replay";
    // The count in practice, then the replay's speed at every letter, then the speed set.
    ASSERT_GE(statuses.size(), 3u);
    for (std::size_t i = t.mode == 3 ? 1 : 0; i + 1 < statuses.size(); ++i)
      EXPECT_EQ(statuses[i].substr(7, 4), std::string(t.replay_at) + (t.replay_at[3] ? "" : " "))
          << i;
    EXPECT_EQ(statuses.back().substr(7, 3), t.set_after);
  }
}

// A word answered right, at the first try or the second, is not spelled again.
TEST(Quizword, ARightAnswerHasNoReplay) {
  static const char* const one[] = {"STAGE"};
  for (const char* keys : {"STAGE{ENTER}", "QX{ENTER}stage{ENTER}"}) {
    SCOPED_TRACE(keys);
    int told = 0;
    const headless_run run = run_quiz(any_length + keys, {.clock = 7, .words = one,
                                                          .on_miss = [&](const missed_word&) { ++told; }});
    EXPECT_EQ(told, 0);
    EXPECT_EQ(showings(run).size(), 2u) << "the word, then the next";
    for (std::size_t i = 0; i + 1 < run.trace.size(); ++i)
      if (event_text(run.trace[i]) == "locate 20 22") {
        EXPECT_EQ(run.trace[i + 1].args, "\" \" eol");
      }
  }
}

TEST(Quizword, PlusAndMinusSetTheSpeedOfTheNextWordWithinItsBounds) {
  struct c {
    std::string keys;                // at the first word
    std::vector<std::string> shown;  // the speed on row 1 after each of those keys
    double next_speed;               // of the next word
  };
  const std::vector<c> cases = {
      {"+", {"2.0"}, 2},
      {"-", {"1.0"}, 1},
      {"--", {"1.0", "0.5"}, 0.5},
      {"----", {"1.0", "0.5", "0.5", "0.5"}, 0.5},
      {"++++++++", {"2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "5.0"}, 5},
      {"++++++++-", {"2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "5.0", "4.5"}, 4.5},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.keys);
    const headless_run run = run_quiz(any_length + t.keys + "QX{ENTER}XQ{ENTER}", {.clock = 99});
    std::vector<std::string> after_keys;
    for (std::size_t i = 0; i + 2 < run.trace.size(); ++i)
      if (event_text(run.trace[i]) == "key 43" || event_text(run.trace[i]) == "key 45") {
        EXPECT_EQ(event_text(run.trace[i + 1]), "locate 1 1");
        const std::string& p = run.trace[i + 2].args;
        after_keys.push_back(p.substr(7, 3));
        EXPECT_EQ(p, "\"SPEED " + p.substr(7, 3) + "   + - TO CHANGE\"");
      }
    EXPECT_EQ(after_keys, t.shown);
    const auto shown = showings(run);
    ASSERT_EQ(shown.size(), 3u);
    expect_speed(shown[0], 1.5, "the first word");
    expect_speed(shown[1], 0.75, "the replay after the miss halves the showing");
    expect_speed(shown[2], t.next_speed, "the next word");
    EXPECT_EQ(trimmed_row(run.final_screen(), 1).substr(0, 25),
              "SPEED " + t.shown.back() + "   + - TO CHANGE");
  }
}

// The speed is a member that can be set before the program runs, as a kept setting would be.
TEST(Quizword, ASpeedSetBeforeTheStartSpellsTheFirstWord) {
  for (const float preset : {0.5f, 1.5f, 3.5f, 5.0f}) {
    SCOPED_TRACE(preset);
    const headless_run run =
        testing::run_programs("QUIZWORD",
                              {{"QUIZWORD",
                                [preset](services& rt) -> std::unique_ptr<program> {
                                  auto q = std::make_unique<quizword>(rt);
                                  q->speed = preset;
                                  return q;
                                }}},
                              any_length, 3);
    const auto shown = showings(run);
    ASSERT_EQ(shown.size(), 1u);
    expect_speed(shown[0], preset, "the first word");
    char status[40];
    std::snprintf(status, sizeof status, "SPEED %.1f   + - TO CHANGE", static_cast<double>(preset));
    EXPECT_EQ(trimmed_row(run.final_screen(), 1).substr(0, 25), status);
  }
}

// ---- Lengths, and the words a test asks ----------------------------------------------------

TEST(Quizword, EachLengthChoiceIsHonouredOverManyWords) {
  const auto table = quizword_words();
  for (int choice = 1; choice <= 4; ++choice) {
    SCOPED_TRACE(choice);
    std::string keys = std::to_string(choice) + "{ENTER}";
    for (int i = 0; i < 40; ++i) keys += keys_for(word_plan::missed, "");
    const headless_run run = run_quiz(keys, {.clock = 1234.5 * choice});
    const std::vector<std::string> told = words_told(run);
    ASSERT_EQ(told.size(), 40u);
    std::set<int> letter_counts;
    std::string told_letters;
    for (const std::string& w : told) {
      EXPECT_NE(std::find_if(table.begin(), table.end(), [&](const char* t) { return w == t; }),
                table.end())
          << w;
      EXPECT_TRUE(fits(w, static_cast<word_length>(choice))) << w;
      letter_counts.insert(letters_in(w));
      told_letters += squeezed(w) + squeezed(w);  // and once more after the miss
    }
    // The hands spelled the words told, letter for letter.
    EXPECT_EQ(letters_shown(run).substr(0, told_letters.size()), told_letters);
    EXPECT_GE(letter_counts.size(), choice == 4 ? 6u : 2u) << "lengths within the choice vary";
  }
}

TEST(Quizword, NoWordTwiceInATestAndAGameAgainStartsAfresh) {
  std::string keys = "1{ENTER}";
  for (int i = 0; i < 10; ++i) keys += keys_for(word_plan::missed, "");
  keys += "y{ENTER}";
  for (int i = 0; i < 10; ++i) keys += keys_for(word_plan::missed, "");
  const headless_run run = run_quiz(keys, {.mode = 2, .clock = 321});
  const std::vector<std::string> told = words_told(run);
  ASSERT_EQ(told.size(), 20u);
  for (int game = 0; game < 2; ++game) {
    const std::set<std::string> distinct(told.begin() + 10 * game, told.begin() + 10 * game + 10);
    EXPECT_EQ(distinct.size(), 10u) << game;
  }
  EXPECT_NE(told[10], told[9]) << "nor the last word again first";
  EXPECT_EQ(run.count("tab"), 2 * 12u) << "two score screens";
  const screen& s = run.final_screen();
  for (int q = 0; q < 10; ++q) EXPECT_EQ(trimmed_row(s, 5 + q), "         " + told[10 + q]) << q;
}

TEST(Quizword, AShortListServesATestWithEveryWordOnceBeforeAnyComesAgain) {
  static const char* const three[] = {"CAT", "DOG", "OWL"};
  std::string keys = any_length;
  for (int i = 0; i < 10; ++i) keys += keys_for(word_plan::missed, "");
  const headless_run run = run_quiz(keys, {.mode = 2, .clock = 55, .words = three});
  const std::vector<std::string> told = words_told(run);
  ASSERT_EQ(told.size(), 10u);
  for (std::size_t i = 0; i + 3 <= 9; i += 3)
    EXPECT_EQ(std::set<std::string>(told.begin() + i, told.begin() + i + 3).size(), 3u) << i;
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_NE(told[i], told[i - 1]) << i;
}

// ---- What the screen shows ---------------------------------------------------------------

// The ink of the hands: white pixels between the status row and the feedback rows.
testing::pixel_set hand_ink(const screen& s, int dx = 0) {
  testing::pixel_set out;
  for (int y = 8; y < 160; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (s.pixel(x, y) == 3) out.insert({x + dx, y});
  return out;
}

// The screens at each hold, grouped by letter: a gap between letters shows no hand.
std::vector<std::vector<screen>> hands_of(const std::string& word) {
  std::vector<std::vector<screen>> letters;
  bool in_letter = false;
  const char* const words[] = {word.c_str()};
  run_quiz(any_length, {.words = words, .on_hold = [&](const screen& s) {
    if (hand_ink(s).empty()) {
      in_letter = false;
      return;
    }
    if (!in_letter) letters.emplace_back();
    in_letter = true;
    letters.back().push_back(s);
  }});
  return letters;
}

TEST(Quizword, TheSecondOfADoubleLetterStandsSixPixelsToTheRight) {
  ASSERT_EQ(double_letter_shift(), 6);  // the built-in alphabet's
  struct c {
    const char* word;
    // Pairs of letters (by place in the word): the second is the first moved right, or not.
    std::vector<std::pair<std::size_t, std::size_t>> moved, same;
  };
  const std::vector<c> cases = {
      {"BALLET", {{2, 3}}, {}},
      {"JAZZ", {{2, 3}}, {}},
      {"BOOKKEEPER", {{1, 2}, {3, 4}, {5, 6}}, {{5, 8}}},
      {"AAA", {{0, 1}}, {{0, 2}}},  // the third goes back to the first place
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.word);
    const auto letters = hands_of(t.word);
    ASSERT_EQ(letters.size(), std::string(t.word).size());
    auto compare = [&](std::size_t a, std::size_t b, int dx) {
      ASSERT_EQ(letters[a].size(), letters[b].size());
      for (std::size_t h = 0; h < letters[a].size(); ++h)
        EXPECT_EQ(hand_ink(letters[b][h]), hand_ink(letters[a][h], dx))
            << a << "," << b << " " << h;
    };
    for (const auto& [a, b] : t.moved) compare(a, b, double_letter_shift());
    for (const auto& [a, b] : t.same) compare(a, b, 0);
  }
}

TEST(Quizword, TextsStandWhereNoHandReaches) {
  // Every letter twice, so every hand is seen in both places, and a blank.
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += std::string(2, c);
  all += " AB";
  const char* const words[] = {all.c_str()};
  // Three showings: the first, a replay after a wrong try with "TRY AGAIN.", and the replay
  // after the miss with the verdict and the letters.
  std::vector<screen> holds;
  const headless_run run =
      run_quiz(any_length + "QX{ENTER} XQ{ENTER}",
               {.words = words, .on_hold = [&](const screen& s) { holds.push_back(s); }});
  // Which showing each hold belongs to: the space starts the second, the last Enter the third,
  // the wait after it the next word's.
  std::vector<int> showing_of;
  int showing = 0;
  for (const trace_line& l : run.trace) {
    if (event_text(l) == "key 32" || (event_text(l) == "key 13" && showing == 1) ||
        l.event == "delay")
      ++showing;
    if (l.event == "pause" || l.event == "hold") showing_of.push_back(showing);
  }
  ASSERT_EQ(showing_of.size(), holds.size());
  const std::string blank(40, ' ');
  const char* const status[] = {"SPEED 1.5 ", "SPEED 0.75", "SPEED 0.5 "};
  std::vector<std::size_t> with_hand(3);
  std::string printed;
  for (std::size_t i = 0; i < holds.size(); ++i) {
    SCOPED_TRACE(i);
    const screen& s = holds[i];
    const int n = showing_of[i];
    if (hand_ink(s).empty() || n > 2) continue;
    ++with_hand[static_cast<std::size_t>(n)];
    // A hand in a text's cell would make it read as something else.
    EXPECT_EQ(s.row_text(1),
              std::string(status[n]) + "  + - TO CHANGE         0 OF " + (n < 2 ? "0" : "1"))
        << n;
    if (n < 2) {
      EXPECT_EQ(s.row_text(20), blank);
    } else {
      const std::string row = s.row_text(20);
      EXPECT_EQ(row.substr(0, 21) + row.substr(22), std::string(39, ' '));
      EXPECT_TRUE(row[21] >= 'A' && row[21] <= 'Z') << row;
      if (printed.empty() || printed.back() != row[21]) printed += row[21];
    }
    const std::string feedback[] = {blank, "TRY AGAIN." + std::string(30, ' '),
                                    std::string(11, ' ') + "NO, IT WAS AABBCC"};
    EXPECT_EQ(s.row_text(21).substr(0, feedback[n].size()), feedback[n]) << n;
    EXPECT_EQ(s.row_text(22), quizword::hint_line);
    EXPECT_EQ(trimmed_row(s, 23), quizword::double_letter_hint);
    for (int r = 24; r <= 25; ++r) EXPECT_EQ(s.row_text(r), blank) << r;
  }
  for (std::size_t n = 0; n < 3; ++n)
    EXPECT_GT(with_hand[n], all.size()) << "every hand of showing " << n << " was looked at";
  // The letters under the hands, a double letter's two read as one here.
  EXPECT_EQ(printed, "ABCDEFGHIJKLMNOPQRSTUVWXYZAB");
}

}  // namespace
}  // namespace kolvari
