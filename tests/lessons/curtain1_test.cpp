/*
 * Checks the curtain1 lesson on two levels. Single sign scripts are played on a bench, giving a
 * trace, the draw texts and two screens, while whole games are run headless from a string of keys.
 * The bench draws are the reference for the whole games: comparing texts shows which sign a game
 * displayed, and whether it drew the complete script. The last two tests replay a recorded game,
 * once to show that the default behaviour keeps to the record and once to find where showing a
 * missed sign again departs from it.
 */
#include "lessons/curtain1/curtain1.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/engine.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::bench_services;
using testing::headless_run;
using testing::run_headless;
using testing::run_setup;
using testing::with_mode;
using testing::trace_line;
using testing::trimmed_row;

// What one sign should do. The number counts from 1, so its script is at number - 1 in the lesson.
// The passes count how often the first hand text is drawn, the first time included.
struct sign_case {
  int number;
  const char* word;
  std::size_t pauses;
  std::size_t passes;
  bool torso_first;  // "X" TORSO before the head; else the head, then "C0M120,220C3X" TORSO
};

// Rows stay in sign order, because later tests look a word up as signs[number - 1] without reading
// the number field.
const std::vector<sign_case> signs = {
    {1, "PRODUCE", 2, 1, false},   {2, "DIRECT", 4, 2, true}, {3, "THEATER", 4, 2, false},
    {4, "STAGE", 2, 1, true},      {5, "MANAGE", 4, 2, true}, {6, "PERFORMANCE", 4, 2, false},
    {7, "PERFORMER", 5, 2, false},
};

// The trace and draws cover the whole script. at_first_hold keeps its default value if the script
// never holds, so it means something only for signs that pause.
struct sign_run {
  std::vector<trace_line> trace;
  std::vector<std::string> draws;
  screen at_first_hold;
  screen at_end;
};

// One sign as the engine starts it in practice: a cleared screen and "S14".
sign_run run_sign_alone(const sign_script& sign) {
  bench_services b;
  b.graphics();
  sign_run r;
  // The callback comes at every hold, but only the first screen is copied; later holds would
  // overwrite it with another position of the hands.
  bool held = false;
  b.rt.on_hold = [&](const screen& s) {
    if (!held) r.at_first_hold = s;
    held = true;
  };
  script_player player(b.rt, curtain1_lesson().draw_head, curtain1_lesson().circle);
  player.run(sign);
  r.trace = b.trace();
  r.draws = b.draws();
  r.at_end = b.shown();
  return r;
}

// The reference picture is played through the same bench as the signs, so the starting scale and
// pen position are the same and the two screens can be compared pixel by pixel.
screen figure_alone(bool torso_first) {
  const sign_script figure =
      torso_first ? sign_script{"FIGURE", {}, {draw("X", TORSO), head()}}
                  : sign_script{"FIGURE", {}, {head(), draw("C0M120,220C3X", TORSO)}};
  return run_sign_alone(figure).at_end;
}

// The first text that shows a hand: the first draw in colour 3 that is not the figure's.
std::string first_show(const std::vector<std::string>& draws) {
  // The quotes are part of the text, because draws are recorded with them; without them the
  // equality test below would never match.
  const std::string head_move = "\"C0M185,100C3S16\"";
  // Starts at 1 to pass over the opening "S14", which also means that draws[i - 1] exists in every
  // round.
  for (std::size_t i = 1; i < draws.size(); ++i) {
    const std::string& d = draws[i];
    if (d == head_move || d.find("C0M140,150") != std::string::npos ||
        d.find("C3") == std::string::npos)
      continue;
    if (i > 0 && draws[i - 1] == head_move) continue;  // the face itself
    return d;
  }
  // An empty result means no hand was found; the caller asserts against it before counting passes.
  return {};
}

TEST(Curtain1, EachSignsHoldsPassesAndWhatItLeaves) {
  const lesson_description& lesson = curtain1_lesson();
  ASSERT_EQ(lesson.signs.size(), 7u);
  for (const sign_case& c : signs) {
    SCOPED_TRACE(c.word);
    const sign_script& sign = lesson.signs[static_cast<std::size_t>(c.number - 1)];
    EXPECT_STREQ(sign.word, c.word);
    const sign_run r = run_sign_alone(sign);
    std::size_t pauses = 0;
    for (const trace_line& l : r.trace) {
      if (l.event != "pause") continue;
      ++pauses;
      EXPECT_EQ(l.args, "1");
    }
    EXPECT_EQ(pauses, c.pauses);
    const std::string show = first_show(r.draws);
    ASSERT_FALSE(show.empty());
    std::size_t passes = 0;
    // Adds 1 for each text equal to the first show. A hand shown again at another point has a
    // different text and is not counted.
    for (const std::string& d : r.draws) passes += d == show;
    EXPECT_EQ(passes, c.passes);
    // Hands stood beside the figure, and when the script ends every one of them is erased:
    // nothing is lit that the figure drawn alone does not light.
    const screen figure = figure_alone(c.torso_first);
    // Both counts look only at pixels the figure leaves dark, so a hand lying over the figure adds
    // nothing there.
    int hand_pixels = 0, left_over = 0;
    for (int y = 0; y < screen::height; ++y)
      for (int x = 0; x < screen::width; ++x) {
        if (figure.pixel(x, y) != 0) continue;
        hand_pixels += r.at_first_hold.pixel(x, y) != 0;
        left_over += r.at_end.pixel(x, y) != 0;
      }
    // Without this lower bound the check for leftovers would also pass for a script that never
    // showed a hand.
    EXPECT_GT(hand_pixels, 100);
    EXPECT_EQ(left_over, 0);
  }
}

TEST(Curtain1, PerformerIsPerformanceThenItsOwnFrame) {
  const lesson_description& lesson = curtain1_lesson();
  const sign_run performance = run_sign_alone(lesson.signs[5]);
  const sign_run performer = run_sign_alone(lesson.signs[6]);
  // Joins event and arguments but leaves out the time, so that only what happens, and in what
  // order, is compared.
  auto events = [](const sign_run& r) {
    std::vector<std::string> out;
    for (const trace_line& l : r.trace) out.push_back(l.event + " " + l.args);
    return out;
  };
  const std::vector<std::string> a = events(performance), b = events(performer);
  // Must be an ASSERT: the iterator arithmetic below runs past the end of b if the second trace is
  // the shorter one.
  ASSERT_LT(a.size(), b.size());
  EXPECT_EQ(std::vector<std::string>(b.begin(), b.begin() + static_cast<long>(a.size())), a);
  // Its own frame: two hands shown, one hold, both erased.
  std::vector<std::string> rest(b.begin() + static_cast<long>(a.size()), b.end());
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_EQ(rest[2], "pause 1");
}

TEST(Curtain1, WordsLegendAndSignsAgree) {
  const lesson_description& lesson = curtain1_lesson();
  bench_services b;
  lesson_engine engine(b.rt, lesson);
  engine.load_word_list();
  std::string legend;
  // The colon closes each line's text, so a word at the end of a line can be searched for like one
  // in the middle: "7=PERFORMER:" matches only the complete word.
  for (const legend_line& l : lesson.legend_lines) legend += std::string(l.text) + ":";
  for (const sign_case& c : signs) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(engine.word_table[static_cast<std::size_t>(c.number)], c.word);
    EXPECT_NE(legend.find(std::to_string(c.number) + "=" + c.word + ":"), std::string::npos);
  }
  EXPECT_EQ(lesson.word_count, 7);
  EXPECT_STREQ(lesson.return_program, "FOYER");
  EXPECT_FALSE(lesson.practice_only);
  EXPECT_EQ(lesson.retry_pause, 1);
}

// The last draw of each sign's script, which names the sign shown last in a run.
std::vector<std::string> final_draws() {
  std::vector<std::string> out;
  for (const sign_script& s : curtain1_lesson().signs)
    out.push_back(run_sign_alone(s).draws.back());
  return out;
}

// Turns a draw text back into a sign number from 1 to 7, or 0 if it ends no sign, which callers
// use as false. The table is built once, on the first call. It works only while the final draws
// differ from each other, which PracticeKeysShowTheirSigns checks.
int sign_of_final_draw(const std::string& draw) {
  static const std::vector<std::string> finals = final_draws();
  for (std::size_t k = 0; k < finals.size(); ++k)
    if (finals[k] == draw) return static_cast<int>(k + 1);
  return 0;
}

TEST(Curtain1, PracticeKeysShowTheirSigns) {
  const std::vector<std::string> finals = final_draws();
  EXPECT_EQ(std::set<std::string>(finals.begin(), finals.end()).size(), 7u);
  for (const sign_case& c : signs) {
    SCOPED_TRACE(c.word);
    const headless_run run =
        run_headless("CURTAIN1", std::to_string(c.number) + "{ESC}", with_mode(3));
    const sign_run alone =
        run_sign_alone(curtain1_lesson().signs[static_cast<std::size_t>(c.number - 1)]);
    std::vector<std::string> draws = run.args_of("draw");
    // Practice draws "S14" and the sign; the bench did the same on its cleared screen.
    draws.resize(std::min(draws.size(), alone.draws.size()));
    // Only draws beyond the sign's own were cut off above. A run that drew too little keeps its
    // shorter length and fails here.
    EXPECT_EQ(draws, alone.draws);
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"FOYER"});
  }
}

TEST(Curtain1, TestListsEachMissedWordUnderItsOwnName) {
  // Every answer wrong twice: each question's sign, the number given and the word missed agree.
  std::string keys;
  // Ten questions with two wrong answers each take 20 keys, and 0 is no sign's number. The first
  // two games end with yes; the third leaves the prompt unanswered, so its score screen is still
  // up when the keys run out.
  for (int game = 0; game < 3; ++game) keys += std::string(20, '0') + (game < 2 ? "y{ENTER}" : "");
  const headless_run run = run_headless("CURTAIN1", keys, with_mode(2));
  std::vector<int> shown, told;
  int last = 0;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const trace_line& l = run.trace[i];
    // A sign's final draw comes before its answer, so at the verdict this holds the sign of the
    // current question.
    if (l.event == "draw" && sign_of_final_draw(l.args)) last = sign_of_final_draw(l.args);
    if (l.event == "print" && l.args == "\"NO, IT'S \"") {
      shown.push_back(last);
      // The number is the trace entry right after the verdict; stoi reads the leading digits and
      // ignores what follows them.
      told.push_back(std::stoi(run.trace[i + 1].args));
    }
  }
  ASSERT_EQ(told.size(), 30u);
  EXPECT_EQ(shown, told);
  // The 30 questions must cover all seven signs, otherwise a wrong name for an unasked sign would
  // go unnoticed.
  EXPECT_EQ(std::set<int>(told.begin(), told.end()).size(), 7u);
  // The last game's score screen stands while the prompt waits.
  const screen& s = run.final_screen();
  // Only the third game is on the screen, so its questions are told[20] to told[29], on rows 5 to
  // 14.
  EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 0 OUT OF 10.");
  for (int q = 0; q < 10; ++q)
    EXPECT_EQ(trimmed_row(s, 5 + q),
              std::string("         ") +
                  signs[static_cast<std::size_t>(told[20 + static_cast<std::size_t>(q)] - 1)].word);
  EXPECT_EQ(run.result.reason, "keys-exhausted");
}

TEST(Curtain1, AGameWithRightAndWrongAnswers) {
  enum class answer { right, second_try, missed };
  // Five right, two right on the second try and three missed: 5 + 2 gives the score of 7 expected
  // below.
  const std::vector<answer> plan = {
      answer::right, answer::missed, answer::second_try, answer::right, answer::missed,
      answer::right, answer::right,  answer::second_try, answer::right, answer::missed};
  auto run = [](const std::string& keys) { return run_headless("CURTAIN1", keys, with_mode(1)); };
  std::vector<int> asked;
  const std::string keys = testing::answer_questions(
      run, sign_of_final_draw, "", 10,
      [&](int q, int k) -> std::string {
        // k % 7 + 1 is the next sign's number, going round from 7 to 1, so it is a valid key but
        // never the right one: 3 gives 4, 7 gives 1.
        const std::string right(1, static_cast<char>('0' + k)),
            wrong(1, static_cast<char>('0' + k % 7 + 1));
        switch (plan[static_cast<std::size_t>(q)]) {
          case answer::right:
            return right;
          case answer::second_try:
            return wrong + right;
          case answer::missed:
            return wrong + "0";
        }
        return {};
      },
      &asked);
  const headless_run at_prompt = run(keys);
  EXPECT_EQ(at_prompt.count("tune"), 7u);
  EXPECT_EQ(at_prompt.count("tone"), 12u);
  const screen& s = at_prompt.final_screen();
  EXPECT_EQ(trimmed_row(s, 1), "         YOUR SCORE = 7 OUT OF 10.");
  EXPECT_EQ(trimmed_row(s, 3), "         MISSED WERE:");
  // Each question has its own row, whether missed or not. Question 1 (counting from 0) is missed
  // and fills row 6, while question 0 leaves row 5 blank.
  for (std::size_t q = 0; q < 10; ++q)
    EXPECT_EQ(trimmed_row(s, 5 + static_cast<int>(q)),
              plan[q] == answer::missed
                  ? std::string("         ") + signs[static_cast<std::size_t>(asked[q] - 1)].word
                  : "")
        << q;
  EXPECT_EQ(trimmed_row(s, 16), "         PLAY AGAIN (Y/N)?");
  const headless_run done = run(keys + "n{ENTER}");
  EXPECT_EQ(done.args_of("hand_over"), std::vector<std::string>{"FOYER"});
  EXPECT_EQ(done.args_of("start").back(), "FOYER mode=1");
}

TEST(Curtain1, EachReplayDrawsTheFigureAgain) {
  // No key for 12 s: the first question's sign plays again and again, each time the whole
  // script, head and torso first, from where the run before left the pen.
  const headless_run run = run_headless("CURTAIN1", "{WAIT 12}{ESC}", with_mode(2));
  std::vector<std::string> draws = run.args_of("draw");
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.front(), "\"S14\"");
  // "S14" is sent once, before the first showing, and is not repeated with the replays, so it is
  // taken off here and from each reference below.
  draws.erase(draws.begin());
  int matches = 0;
  for (const sign_script& sign : curtain1_lesson().signs) {
    std::vector<std::string> once = run_sign_alone(sign).draws;
    once.erase(once.begin());
    // Only a whole number of showings can match, so a script broken off halfway would fit no sign
    // and leave matches at 0.
    if (draws.size() % once.size() != 0) continue;
    std::vector<std::string> replays;
    for (std::size_t r = 0; r < draws.size() / once.size(); ++r)
      replays.insert(replays.end(), once.begin(), once.end());
    if (replays != draws) continue;
    ++matches;
    EXPECT_GE(draws.size() / once.size(), 3u) << sign.word;
  }
  // Exactly one sign may explain the draws; the question is picked by the program, so the test
  // finds out which one it was.
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"FOYER"});
}

// A whole game, recorded before "show again after a miss" was there: eight right, two
// missed, the score and N. The record's first line is the command that makes it.
struct recorded_game {
  std::string command, keys, trace;
};

recorded_game curtain1_game() {
  // Binary mode keeps line endings as they are, which the byte for byte comparison depends on.
  std::ifstream in(std::string(KOLVARI_SOURCE_DIR) + "/tests/lessons/curtain1_game.trace",
                   std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  recorded_game g;
  const std::size_t end = text.find('\n');
  g.command = text.substr(0, end);
  g.trace = end == std::string::npos ? "" : text.substr(end + 1);
  // The 8 is the length of the searched text, so from points at the first key. With --keys "12"
  // --trace, the match is at 0, from is 8, the closing quote is at 10 and the length is 2.
  const std::size_t from = g.command.find("--keys \"") + 8;
  g.keys = g.command.substr(from, g.command.rfind("\" --trace") - from);
  return g;
}

TEST(Curtain1, ATestWithoutShowAgainIsTracedByteForByteAsRecorded) {
  const recorded_game game = curtain1_game();
  ASSERT_NE(game.trace.find("NO, IT'S"), std::string::npos) << "the record is missing";
  for (const bool asked_off : {false, true}) {
    // The trace goes to standard output, so the output of the process can be compared with the
    // record directly.
    std::vector<std::string> args = {"CURTAIN1", "--headless", "--mode",  "2",
                                     "--keys",   game.keys,    "--trace", "-"};
    // A settings file that says it is off is the same as none.
    std::string settings;
    if (asked_off) {
      std::string dir = ::testing::TempDir() + "kolvari-show-again-XXXXXX";
      // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
      // dir then holds the real name.
      ASSERT_NE(mkdtemp(dir.data()), nullptr);
      settings = dir + "/settings";
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before the program reads it.
      std::ofstream(settings) << "left-handed=off\nslow=off\nshow-again=off\n";
      args.insert(args.end(), {"--settings", settings});
    }
    const testing::finished done = testing::run_kolvari(args);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, game.trace) << (asked_off ? "show-again=off" : "no settings");
    if (!settings.empty()) {
      // The file goes first, since a directory can be removed only when empty. Its name is cut
      // from the settings path because dir is out of scope here.
      std::remove(settings.c_str());
      std::remove(settings.substr(0, settings.rfind('/')).c_str());
    }
  }
}

TEST(Curtain1, ShowAgainSignsTheMissedSignOnceMoreWithItsWord) {
  const recorded_game game = curtain1_game();
  run_setup setup = with_mode(2);
  setup.show_again = true;
  const headless_run run = run_headless("CURTAIN1", game.keys, setup);
  std::vector<trace_line> recorded;
  {
    std::istringstream in(game.trace);
    recorded = testing::parse_trace(in);
  }
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace[0].event + " " + run.trace[0].args,
            "comforts left-handed=off slow=off show-again=on");
  // Until the first miss's wait is over, the game is the recorded one, line for line.
  std::size_t first_miss_end = 0;
  // Stops at the first miss and marks the end, exclusive, after three entries: the verdict, the
  // number and the wait.
  for (std::size_t i = 0; i + 3 < recorded.size() && !first_miss_end; ++i)
    if (recorded[i].args == "\"NO, IT'S \"") first_miss_end = i + 3;
  ASSERT_GT(first_miss_end, 0u);
  for (std::size_t i = 0; i < first_miss_end; ++i) {
    ASSERT_LT(i + 1, run.trace.size());
    // This run has the extra "comforts" line at the front, so its entry i + 1 stands against
    // recorded entry i.
    EXPECT_EQ(run.trace[i + 1].event + " " + run.trace[i + 1].args,
              recorded[i].event + " " + recorded[i].args)
        << "line " << i;
  }
  // After each miss's verdict and wait: the word on row 6 under the verdict, then the sign once,
  // the whole script, and only then the next question. The first try never shows it.
  int misses = 0;
  for (std::size_t i = 0; i + 6 < run.trace.size(); ++i) {
    if (run.trace[i].args != "\"NO, IT'S \"") continue;
    ++misses;
    const int k = std::stoi(run.trace[i + 1].args);
    EXPECT_EQ(run.trace[i + 2].event, "delay");
    EXPECT_EQ(run.trace[i + 3].event + " " + run.trace[i + 3].args, "locate 6 25");
    EXPECT_EQ(run.trace[i + 4].args,
              "\"" + std::string(signs[static_cast<std::size_t>(k - 1)].word) + "\" eol");
    std::vector<std::string> again;
    std::size_t j = i + 5;
    // The sign shown again lasts until the screen is cleared for what comes next; every draw up to
    // there belongs to it.
    for (; j < run.trace.size() && run.trace[j].event != "clear_screen"; ++j) {
      EXPECT_NE(run.trace[j].event, "key") << "a key was read while the sign was signed again";
      if (run.trace[j].event == "draw") again.push_back(run.trace[j].args);
    }
    std::vector<std::string> once =
        run_sign_alone(curtain1_lesson().signs[static_cast<std::size_t>(k - 1)]).draws;
    once.erase(once.begin());
    EXPECT_EQ(again, once) << signs[static_cast<std::size_t>(k - 1)].word;
  }
  // Keeps the loop above from passing without having checked a single miss.
  EXPECT_GE(misses, 1);

  // Kept in the settings, it is on as when asked for.
  std::string dir = ::testing::TempDir() + "kolvari-show-again-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // show_again is left unset here, so the option can come only from the settings file.
  run_setup kept = with_mode(2);
  kept.settings_path = dir + "/settings";
  std::ofstream(kept.settings_path) << "show-again=on\n";
  const headless_run from_settings = run_headless("CURTAIN1", game.keys, kept);
  // Equal lengths are asserted first, because the loop uses one index for both traces.
  ASSERT_EQ(from_settings.trace.size(), run.trace.size());
  for (std::size_t i = 0; i < run.trace.size(); ++i)
    EXPECT_EQ(from_settings.trace[i].args, run.trace[i].args) << "line " << i;
  std::remove(kept.settings_path.c_str());
  std::remove(dir.c_str());
}

}  // namespace
}  // namespace kolvari
