/*
 * Runs the HANDSHOW program headlessly on a string of keys and checks what it leaves behind: the
 * final screen, the traced events with their times, and the PNG shots. The hand is compared as a
 * set of white pixels, either with that of another run or with a draw text rendered by
 * drawn_alone, so the expected shapes come from the letter table itself. Times are read from the
 * trace, where a hold of one second moves t on by 1, which lets the motion tests check exact
 * moments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "alphabet/letters.h"
#include "runtime/trace.h"
#include "tests/alphabet/hand_pixels.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::trimmed_row;

using testing::hand_pixels;
using testing::headless_run;
using testing::pixel_set;
using testing::run_headless;
using testing::trace_line;

// The hand of a text drawn on a fresh graphics screen, for comparison.
pixel_set drawn_alone(const macro_text& text) {
  // A new screen and pen on each call keep the reference free of earlier drawing, so the text has
  // to bring its own scale and colour.
  screen s;
  s.set_mode(screen_mode::graphics);
  pen p;
  run_draw_macro(s, p, text);
  return hand_pixels(s);
}

// Finds the latest `event` traced before the first `until`, or null if there is none. Without an
// `until` the whole trace is searched. The result points into run.trace, so the run must outlive
// it.
const trace_line* last_before(const headless_run& run, std::string_view event,
                              std::string_view until) {
  const trace_line* found = nullptr;
  for (const trace_line& l : run.trace) {
    if (l.event == until) break;
    if (l.event == event) found = &l;
  }
  return found;
}

TEST(Handshow, SetsUpTheGraphicsScreenWithThePromptOnTwoRows) {
  // With no keys the run stops at its first key read, so the screen holds just what the setup
  // wrote.
  const auto run = run_headless("HANDSHOW", "");
  const screen& s = run.final_screen();
  EXPECT_EQ(s.mode(), screen_mode::graphics);
  EXPECT_EQ(s.graphics_background(), 1);
  EXPECT_EQ(s.colour_set(), 1);
  EXPECT_EQ(trimmed_row(s, 22), std::string(19, ' ') + "PRESS A LETTER");
  EXPECT_EQ(trimmed_row(s, 23), "   <ESC> FOR MENU");
  EXPECT_EQ(run.result.reason, "keys-exhausted");
}

// One letter of each kind: the draw text is the start text and the parts of its row joined.
TEST(Handshow, DrawsTheFingerPartThenThePalmPartFromTheStartText) {
  struct kind_case {
    char key;
    const char* start;
    const char* kind;
  };
  const kind_case cases[] = {
      {'A', "C3", "two parts"},
      {'G', "C3", "one text"},
      {'D', "C3", "palm of blanks"},
      {'W', "C3", "empty palm"},
      {'I', "C0M 150,100C3", "carried to 150,100"},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + ": " + c.kind);
    // Letters are numbered from 1, so a capital's code less 64 is its index: 'A' is 65 - 64 = 1,
    // 'W' is 87 - 64 = 23.
    const hand_shape& h = letter_shape(c.key - 64);
    ASSERT_EQ(h.letter, c.key);
    // A missing palm is null, while D's is blanks and W's an empty string. The joined text below
    // has to test for null first, since a std::string can't be built from it.
    if (c.key == 'G') {
      EXPECT_EQ(h.palm, nullptr);
    } else if (c.key == 'D') {
      EXPECT_STREQ(h.palm, "          ");
    } else if (c.key == 'W') {
      EXPECT_STREQ(h.palm, "");
    }
    const auto run = run_headless("HANDSHOW", std::string(1, c.key));
    const std::vector<std::string> expected = {
        kolvari::quoted("S14"), kolvari::quoted(std::string(c.start) + h.finger + (h.palm ? h.palm : ""))};
    EXPECT_EQ(run.args_of("draw"), expected);
    // Print 0 is the prompt, so the letter is print 1.
    EXPECT_EQ(run.args_of("print").at(1), kolvari::quoted(std::string(1, c.key)) + " eol");
    EXPECT_EQ(run.count("pause"), 0u);
  }
}

TEST(Handshow, EveryLetterKeyShowsItsCapitalUnderTheHandAndThePromptAgain) {
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    SCOPED_TRACE(std::string(1, capital));
    const auto upper = run_headless("HANDSHOW", std::string(1, capital));
    // Adding 32 turns a capital into its small letter, as 'A' 65 into 'a' 97.
    const auto lower = run_headless("HANDSHOW", std::string(1, static_cast<char>(capital + 32)));
    for (const auto* run : {&upper, &lower}) {
      const screen& s = run->final_screen();
      EXPECT_EQ(trimmed_row(s, 20), std::string(21, ' ') + capital);
      EXPECT_EQ(trimmed_row(s, 22), std::string(19, ' ') + "PRESS A LETTER");
      EXPECT_EQ(trimmed_row(s, 23), "   <ESC> FOR MENU");
      EXPECT_FALSE(hand_pixels(s).empty());
      EXPECT_EQ(run->count("print"), 3u);  // prompt, letter, prompt
    }
    EXPECT_EQ(lower.final_screen().pixels(), upper.final_screen().pixels());
    EXPECT_EQ(lower.args_of("draw"), upper.args_of("draw"));
    EXPECT_EQ(lower.args_of("pause"), upper.args_of("pause"));
  }
}

// Every key but a letter and ESC is read and dropped; the next letter comes at once.
TEST(Handshow, OtherKeysChangeNothing) {
  // '@' and '[' stand directly outside A to Z and '`' directly below 'a', so a range check that is
  // off by one shows up here.
  const char* const ignored[] = {"[",      "`",      "{{",     "@",     "|",      "}",
                                 "~",      "0",      "5",      "9",     " ",      "{ENTER}",
                                 "{BS}",   "{TAB}",  "{F9}",   "{F10}", "{UP}",   "{DOWN}",
                                 "{LEFT}", "{RIGHT}", "{HOME}", "{END}", "{DEL}"};
  const auto a_alone = run_headless("HANDSHOW", "A");
  const auto b_alone = run_headless("HANDSHOW", "B");
  for (const char* key : ignored) {
    SCOPED_TRACE(key);
    const auto dropped = run_headless("HANDSHOW", std::string("A") + key);
    EXPECT_EQ(dropped.final_screen().pixels(), a_alone.final_screen().pixels());
    // Only the key itself is traced after the letter's prompt.
    ASSERT_EQ(dropped.trace.size(), a_alone.trace.size() + 1);
    // If A alone gives n entries, the dropped key takes index n - 1 and pushes the closing entry
    // to index n.
    EXPECT_EQ(dropped.trace[a_alone.trace.size() - 1].event, "key");

    const auto next = run_headless("HANDSHOW", std::string(key) + key + "B");
    EXPECT_EQ(next.final_screen().pixels(), b_alone.final_screen().pixels());
    EXPECT_EQ(next.args_of("draw"), b_alone.args_of("draw"));
    // The prompt is not written again for the dropped keys.
    EXPECT_EQ(next.args_of("print"), b_alone.args_of("print"));
    EXPECT_DOUBLE_EQ(next.trace.back().t, 0);
  }
}

// J and Z stand at each place of their motion for one second; the shots are taken at the
// start of every hold.
TEST(Handshow, JAndZMoveThroughTheirPlacesWithOneSecondHolds) {
  struct place {
    int x, y;
  };
  struct motion_case {
    char key;
    std::vector<place> held;
  };
  const motion_case cases[] = {
      {'J', {{150, 100}, {150, 150}, {200, 150}}},
      {'Z', {{150, 100}, {100, 100}, {150, 150}, {100, 150}, {150, 100}}},
  };
  for (const motion_case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    // The process id and the key in the name keep test processes running side by side, and the two
    // cases, out of each other's shots.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kolvari-motion-" + std::to_string(::getpid()) + c.key);
    std::filesystem::create_directories(dir);
    const auto run = run_headless("HANDSHOW", std::string(1, c.key), {.shots_dir = dir.string()});

    const std::string shape = letter_shape(c.key - 64).joined();
    // The reference is drawn once at 150,100, and each held place is then checked as a shift of
    // it. J's second place, 150,150, moves every pixel by (0, 50). That is still above the text,
    // so hand_pixels sees the whole shape.
    const pixel_set at_start = drawn_alone({"S14C0M150,100C3X", shape});
    ASSERT_FALSE(at_start.empty());
    for (std::size_t i = 0; i < c.held.size(); ++i) {
      SCOPED_TRACE("hold " + std::to_string(i + 1));
      char name[32];
      // Shots are numbered from 0001, so hold i is in file i + 1.
      std::snprintf(name, sizeof name, "%04zu.png", i + 1);
      const indexed_image shot = read_png((dir / name).string());
      ASSERT_EQ(shot.width, screen::width);
      pixel_set moved;
      for (const auto& [x, y] : at_start) moved.insert({x + c.held[i].x - 150, y + c.held[i].y - 100});
      EXPECT_EQ(hand_pixels(shot), moved);
    }
    // Neither number 0 nor one past the last hold may exist: for J, 0001 to 0003 are there and
    // 0004 is not.
    EXPECT_FALSE(std::filesystem::exists(dir / "0000.png"));
    char after[32];
    std::snprintf(after, sizeof after, "%04zu.png", c.held.size() + 1);
    EXPECT_FALSE(std::filesystem::exists(dir / after));
    std::filesystem::remove_all(dir);

    // The hand stays at its first place; the letter and the prompt stand as for any letter.
    EXPECT_EQ(hand_pixels(run.final_screen()), at_start);
    EXPECT_EQ(trimmed_row(run.final_screen(), 20), std::string(21, ' ') + c.key);
    EXPECT_EQ(trimmed_row(run.final_screen(), 23), "   <ESC> FOR MENU");
    EXPECT_EQ(run.args_of("pause"), std::vector<std::string>(c.held.size(), "1"));
    EXPECT_DOUBLE_EQ(run.trace.back().t, static_cast<double>(c.held.size()));
  }
}

TEST(Handshow, ILeftOfTheCentreAndDAndWOnlyTheirFingers) {
  const std::string i_shape = letter_shape('I' - 64).joined();
  const std::string d_finger = letter_shape('D' - 64).finger;
  const std::string w_finger = letter_shape('W' - 64).finger;
  struct place_case {
    const char* keys;
    pixel_set expected;
  };
  pixel_set i_from_centre_moved_left;
  for (const auto& [x, y] : drawn_alone({"S14C3X", i_shape})) i_from_centre_moved_left.insert({x - 10, y});
  const place_case cases[] = {
      {"I", i_from_centre_moved_left},
      {"J", i_from_centre_moved_left},  // J's last frame stands where I does
      {"D", drawn_alone({"S14C3X", d_finger})},
      {"W", drawn_alone({"S14C3X", w_finger})},
      {"ZD", drawn_alone({"S14C3X", d_finger})},  // after a motion, from the centre again
      {"JW", drawn_alone({"S14C3X", w_finger})},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Two empty sets would compare equal, so the reference must hold a hand before it can prove
    // anything.
    ASSERT_FALSE(c.expected.empty());
    EXPECT_EQ(hand_pixels(run_headless("HANDSHOW", c.keys).final_screen()), c.expected);
  }
}

// No key is read during a motion: what is typed meanwhile is handled after it, in order.
TEST(Handshow, KeysTypedDuringAMotionWaitForIt) {
  struct wait_case {
    const char* keys;
    double hand_over_at;
    std::vector<std::string> letters;
  };
  // WAIT puts off the next key, but the time of the hand-over is set by the holds alone. In the
  // first case ESC is typed at 1.5 and handled at 3, when J's three holds are over. In the last, Z
  // is typed at 0.5, starts at 3 and ends at 3 + 5 = 8.
  const wait_case cases[] = {
      {"J{WAIT 1.5}{ESC}", 3, {"J"}},
      {"Z{ESC}", 5, {"Z"}},
      {"Z{WAIT 2}{ESC}", 5, {"Z"}},
      {"Z{WAIT 1}aB{ESC}", 5, {"Z", "A", "B"}},
      {"J{WAIT 0.5}Z{WAIT 0.5}{ESC}", 8, {"J", "Z"}},
  };
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto run = run_headless("HANDSHOW", c.keys);
    std::vector<std::string> letters;
    // A printed letter is traced as two quotes, the letter, a space and eol, 7 characters in all.
    // The prompt is longer and is left out, and position 1 is the letter itself.
    for (const std::string& p : run.args_of("print"))
      if (p.size() == 7) letters.push_back(p.substr(1, 1));  // "X" eol
    EXPECT_EQ(letters, c.letters);
    const auto hand_overs = run.args_of("hand_over");
    ASSERT_EQ(hand_overs, std::vector<std::string>{"FOYER"});
    // The prompt comes back when the motion has ended, and ESC is read right after it.
    const trace_line* prompt = last_before(run, "print", "hand_over");
    // The closing "end" entry serves as the limit here, so the search covers the hand-over itself.
    const trace_line* hand_over = last_before(run, "hand_over", "end");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(hand_over, nullptr);
    EXPECT_DOUBLE_EQ(prompt->t, c.hand_over_at);
    EXPECT_DOUBLE_EQ(hand_over->t, c.hand_over_at);
    EXPECT_EQ(run.args_of("start").back(), "FOYER mode=0");
  }
}

}  // namespace
}  // namespace kolvari
