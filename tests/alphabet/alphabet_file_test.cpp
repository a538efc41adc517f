/*
 * Checks the alphabet reader against three things: the built-in text, recorded tables kept on
 * disk, and texts broken on purpose. Most tests take the built-in text, swap one passage through
 * changed() and read the result, so line and column expectations depend on that text's layout. The
 * drawing test runs show_letter on one headless machine and replays the recorded steps on another,
 * then compares pixels, clock and pen. The last tests split words into letters, both with the
 * built-in alphabet and with a small one made by hand.
 */
#include "alphabet/alphabet_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"

namespace kolvari {
// Named, since the tests are compiled in batches of files.
namespace alphabet_file_tests {

// The front end is declared before the services because members are built in that order and rt is
// given a reference to front. Each machine has its own screen and clock, so two of them can be
// compared from the same start.
struct machine {
  headless_frontend front;
  services rt{front};
  machine() { rt.set_screen_mode(screen_mode::graphics); }
};

// Row by row, so pixel (x, y) lands at y * width + x, and comparing two vectors compares two whole
// screens.
std::vector<int> all_pixels(const screen& s) {
  std::vector<int> out;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x) out.push_back(s.pixel(x, y));
  return out;
}

// A letter's row and steps as the golden record of HANDSHOW keeps them.
struct recorded_letter {
  std::string finger, palm;
  // Kept apart from the text so that a letter without a palm differs from one whose palm is empty.
  bool has_palm = false;
  std::vector<std::string> steps;  // a draw's text, or "" for a hold
};

// The text inside the first and last double quote of a line.
std::string quoted_part(const std::string& line) {
  // Searching from both ends keeps any quotes in between. For finger "U3" the quotes are at 7 and
  // 10, so two characters are taken from 8. With no quote, or just one (a equals b), the result is
  // empty.
  const auto a = line.find('"'), b = line.rfind('"');
  return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
}

recorded_letter recorded(char letter) {
  const std::filesystem::path path = std::filesystem::path(KOLVARI_SOURCE_DIR) / "tests" /
                                     "golden" / "handshow" / (std::string(1, letter) + ".tables");
  std::ifstream in(path);
  // This does not stop the test: an unreadable file gives an empty record, and the comparisons in
  // the caller then fail as well.
  EXPECT_TRUE(in) << path;
  recorded_letter out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("finger ", 0) == 0) out.finger = quoted_part(line);
    // The quote is part of the prefix, so a palm line that gives no quoted text leaves has_palm
    // false.
    if (line.rfind("palm \"", 0) == 0) out.palm = quoted_part(line), out.has_palm = true;
    if (line.rfind("step ", 0) == 0)
      out.steps.push_back(line.find(" pause") != std::string::npos ? "" : quoted_part(line));
  }
  return out;
}

TEST(AlphabetFile, TheBuiltInFileReadsCleanAsTheLettersAToZ) {
  const auto file = read_alphabet_file(built_in_alphabet_text());
  // Every fault is reported with its place, not just the first, so one run shows all that is wrong
  // with the built-in text.
  for (const alphabet_fault& f : file->faults)
    ADD_FAILURE() << f.line << ":" << f.column << ": " << f.message;
  EXPECT_EQ(file->name, "KOLVARI");
  EXPECT_EQ(file->double_letter_shift, 6);
  ASSERT_EQ(file->letters.size(), static_cast<std::size_t>(letter_count));
  // Letters are numbered from 1 and the vector from 0, hence k - 1 for both the slot and the
  // distance from 'A'.
  for (int k = 1; k <= letter_count; ++k) {
    const hand_shape& h = file->letters[static_cast<std::size_t>(k - 1)].shape;
    EXPECT_EQ(h.index, k);
    EXPECT_EQ(h.letter, 'A' + k - 1);
    // Addresses are compared, not contents: letter_shape must hand out the built-in alphabet's own
    // shape, not a copy.
    EXPECT_EQ(&letter_shape(k),
              &built_in_alphabet().letters[static_cast<std::size_t>(k - 1)].shape);
  }
}

// The file's hands and steps are HANDSHOW's recorded ones, and show_letter draws them with
// one hold of the caller's at each hold step, so every spelling speed holds as before: the
// reference below draws the recorded table itself and must give the same screens and times.
TEST(AlphabetFile, EachLetterDrawsAndHoldsAsTheRecordedTableAtEverySpellingSpeed) {
  for (int k = 1; k <= letter_count; ++k) {
    const char letter = static_cast<char>('A' + k - 1);
    SCOPED_TRACE(std::string("letter ") + letter);
    const recorded_letter r = recorded(letter);
    const hand_shape& h = letter_shape(k);
    EXPECT_EQ(h.finger, r.finger);
    EXPECT_EQ(h.palm != nullptr, r.has_palm);
    // Guarded because a null palm must not be compared with a string; the line above has already
    // reported a mismatch.
    if (h.palm && r.has_palm) {
      EXPECT_EQ(h.palm, r.palm);
    }
    ASSERT_EQ(letter_steps(k).size(), r.steps.size());
    // QUIZWORD's stand at its slowest, default and fastest speeds, HANDSHOW's second and
    // WORDHAND's five.
    for (const double hold : {1.5, 0.5, 0.15, 1.0, 5.0}) {
      SCOPED_TRACE(hold);
      // New machines for each hold time, so nothing drawn or waited before carries over into the
      // comparison.
      machine file, table;
      std::vector<std::vector<int>> file_holds, table_holds;
      std::vector<double> file_times, table_times;
      // The callback records but does not pause. For its times to match the reference, show_letter
      // must call it before the hold and then let the hold pass itself.
      show_letter(file.rt, k, std::string(1, letter), hold, [&] {
        file_holds.push_back(all_pixels(file.rt.current_screen()));
        file_times.push_back(file.rt.now());
      });

      // The reference sets up by hand what show_letter must do before the first step: a cleared
      // screen, the opening draw and the printed letter.
      table.rt.clear_screen();
      table.rt.draw_macro({"S14"});
      table.rt.locate(20, 22);
      table.rt.print_text(std::string(1, letter), line::end);
      // Finger and palm go to each draw step as one string; without a palm this is the finger
      // alone.
      const std::string hand = r.finger + r.palm;
      for (const std::string& step : r.steps) {
        if (!step.empty()) {
          table.rt.draw_macro({std::string_view(step), hand});
          continue;
        }
        // Recorded before the pause, so each entry is the finished picture and the moment its hold
        // begins.
        table_holds.push_back(all_pixels(table.rt.current_screen()));
        table_times.push_back(table.rt.now());
        table.rt.pause_seconds(hold);
      }
      EXPECT_EQ(file_holds, table_holds);
      EXPECT_EQ(file_times, table_times);
      // For a letter without holds both lists above are empty, so these final checks of screen,
      // clock and pen carry the comparison.
      EXPECT_EQ(all_pixels(file.rt.current_screen()), all_pixels(table.rt.current_screen()));
      EXPECT_DOUBLE_EQ(file.rt.now(), table.rt.now());
      // A pen left elsewhere would not show in the pixels, yet could shift whatever is drawn next.
      EXPECT_DOUBLE_EQ(file.rt.drawing_pen().x, table.rt.drawing_pen().x);
      EXPECT_DOUBLE_EQ(file.rt.drawing_pen().y, table.rt.drawing_pen().y);
    }
  }
}

// The built-in text with `from` replaced by `to`, which must be found.
std::string changed(std::string_view from, std::string_view to) {
  std::string text(built_in_alphabet_text());
  // The first match is the one replaced. Many letters may share a steps line, so a test that wants
  // a later letter must include enough of the surrounding text to be unique to it.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(AlphabetFile, TheDoubleLetterShiftIsAKeyOfTheFile) {
  EXPECT_EQ(read_alphabet_file(changed("double_letter_shift = 6", "double_letter_shift = 9"))
                ->double_letter_shift,
            9);
  // The key may be missing without a fault, and the shift is then 0, not the built-in 6.
  const auto left_out = read_alphabet_file(changed("double_letter_shift = 6", ""));
  EXPECT_TRUE(left_out->faults.empty());
  EXPECT_EQ(left_out->double_letter_shift, 0);
}

// The replaced passage runs on into the heading of letter C, which pins the change to letter B,
// the second in the list.
TEST(AlphabetFile, ALetterOfTwoHandsDrawsEachByItsName) {
  const auto file =
      read_alphabet_file(changed("steps = ['draw \"C3X\" HAND_A']\n\n[[letters]]\nletter = \"C\"",
                                 "HAND_B = \"R4U4\"\nsteps = ['draw \"C3X\" HAND_A', 'hold', "
                                 "'draw \"BM100,100X\" HAND_B']\n\n[[letters]]\nletter = \"C\""));
  // The text after << is evaluated only on failure, so front() is never called on an empty list.
  ASSERT_TRUE(file->faults.empty()) << file->faults.front().message;
  const alphabet_letter& b = file->letters[1];
  ASSERT_STREQ(b.second_hand, "R4U4");
  ASSERT_EQ(b.steps.size(), 3u);
  // The flag on a step says which hand it draws: HAND_A leaves it false, HAND_B sets it.
  EXPECT_FALSE(b.steps[0].second_hand);
  EXPECT_EQ(b.steps[1].action, motion_action::pause);
  EXPECT_TRUE(b.steps[2].second_hand);
  EXPECT_STREQ(b.steps[2].text, "BM100,100X");
}

// Each piece starts with a comma, so the result follows an existing step inside the brackets.
// holds(21) is one more than the 20 allowed.
std::string holds(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ", 'hold'";
  return s;
}

// A file is outside input: each fault at its line and column, and nothing of it used.
TEST(AlphabetFile, FaultsStandAtTheirLineAndColumn) {
  // Line 11 is letter A's `letter = "A"`, line 12 its HAND_A, line 16 its steps.
  struct fault_case {
    std::string text;
    // Both count from 1; a column of 0 means that the column is not checked.
    int line, column;
    std::string says;
  };
  const std::vector<fault_case> cases = {
      {"format = 1\nname = \"X\"\nletters = [\n", 3, 0, "not TOML"},
      {changed("format = 1", "format = 2"), 4, 10, "format is 1"},
      {changed("format = 1", "format = 1.0"), 4, 10, "format is 1"},
      {changed("name = \"KOLVARI\"", "nam = \"KOLVARI\""), 5, 1, "unknown key nam"},
      {changed("double_letter_shift = 6", "double_letter_shift = -3"), 8, 23, "0 to 40"},
      {changed("double_letter_shift = 6", "double_letter_shift = 2.5"), 8, 23, "whole number"},
      {changed("letter = \"A\"", "letter = \"B\""), 11, 10, "A stands here"},
      {changed("letter = \"A\"", "letter = \"A\"\nHAND_C = \"U1\""), 12, 1, "unknown key HAND_C"},
      {changed("U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4", "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4;"), 13, 3,
       "pass over"},
      {changed("steps = ['draw \"C3X\" HAND_A']", "steps = ['draw \"C3\" HAND_A']"), 16, 10,
       "ends in the X"},
      {changed("steps = ['draw \"C3X\" HAND_A']", "steps = ['draw \"C3X\" HAND_B']"), 16, 10,
       "does not give"},
      {changed("steps = ['draw \"C3X\" HAND_A']", "steps = ['wave']"), 16, 10, "a step is"},
      {changed("steps = ['draw \"C3X\" HAND_A']", "steps = []"), 16, 9, "1 to 200 steps"},
      {changed("steps = ['draw \"C3X\" HAND_A']",
               "steps = ['draw \"C3X\" HAND_A'" + holds(21) + "]"),
       16, 0, "at most 20 times"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.says);
    const auto file = read_alphabet_file(c.text);
    ASSERT_FALSE(file->faults.empty());
    // Just the first fault is checked, so a change may cause further ones after it.
    const alphabet_fault& f = file->faults.front();
    EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
    EXPECT_EQ(f.line, c.line) << f.message;
    if (c.column) {
      EXPECT_EQ(f.column, c.column) << f.message;
    }
  }
  // The last letter left out, and one more after Z.
  const std::string text(built_in_alphabet_text());
  // Cutting at the blank line before Z leaves 25 whole letters, so the count is what is wrong.
  const auto z = read_alphabet_file(text.substr(0, text.find("\n[[letters]]\nletter = \"Z\"")));
  ASSERT_FALSE(z->faults.empty());
  EXPECT_NE(z->faults.front().message.find("has 25 letters"), std::string::npos);
  const auto extra = read_alphabet_file(text +
                                        "\n[[letters]]\nletter = \"A\"\nHAND_A = \"U1\"\n"
                                        "steps = ['draw \"C3X\" HAND_A']\n");
  ASSERT_FALSE(extra->faults.empty());
  EXPECT_NE(extra->faults.front().message.find("Z was the last"), std::string::npos);
}

// The parser would fall off its tables at most characters outside ASCII; each is read as
// one stand-in, so lines and columns stay.
TEST(AlphabetFile, CharactersOutsideAsciiAreReadSafely) {
  // Characters of two, three and four bytes, each tried in a comment, where it does no harm, as a
  // letter's value, and straight after a number, where the text stops being TOML.
  for (const char* c :
       {"\xC3\x9C", "\xE2\x80\xA8", "\xE3\x80\x80", "\xF0\x9F\x91\x8B", "\xC2\xA0"}) {
    SCOPED_TRACE(c);
    const auto commented =
        read_alphabet_file(changed("# The manual", std::string("# ") + c + " The manual"));
    EXPECT_TRUE(commented->faults.empty()) << commented->faults.front().message;
    const auto as_letter =
        read_alphabet_file(changed("letter = \"A\"", std::string("letter = \"") + c + "\""));
    ASSERT_FALSE(as_letter->faults.empty());
    EXPECT_EQ(as_letter->faults.front().line, 11);
    EXPECT_EQ(as_letter->faults.front().column, 10);
    const auto bare = read_alphabet_file(changed("format = 1", std::string("format = 1") + c));
    ASSERT_FALSE(bare->faults.empty());
    EXPECT_NE(bare->faults.front().message.find("not TOML"), std::string::npos);
    EXPECT_EQ(bare->faults.front().line, 4);
  }
}

TEST(AlphabetFile, AFileBeyondTheBoundsIsRefusedWithoutReadingIt) {
  EXPECT_NE(read_alphabet_file(std::string(alphabet_file_limits::most_bytes + 1, '#'))
                ->faults.front()
                .message.find("1 MB"),
            std::string::npos);
  const auto deep = read_alphabet_file("a" + std::string(200, '.') + "b = 1\n");
  // Exactly one fault: the missing format and letters are not reported too, so reading stopped at
  // the dots.
  ASSERT_EQ(deep->faults.size(), 1u);
  EXPECT_NE(deep->faults.front().message.find("dots"), std::string::npos);
  const auto long_hand = read_alphabet_file(
      changed("HAND_A = [\n  \"U3H3", "HAND_A = [\n  \"" + std::string(1001, 'U') + "U3H3"));
  ASSERT_FALSE(long_hand->faults.empty());
  EXPECT_NE(long_hand->faults.front().message.find("1000"), std::string::npos);
}

// The pieces of a word as (index, text).
std::vector<std::pair<int, std::string>> pieces(const alphabet_file& a, std::string_view word) {
  std::vector<std::pair<int, std::string>> out;
  // Index 0 marks a piece that is no letter, which is why letters count from 1.
  for (const word_letter& w : a.letters_of(word)) out.emplace_back(w.index, std::string(w.text));
  return out;
}

TEST(AlphabetFile, AWordIsItsLettersAndWhatIsNoLetterCharacterByCharacter) {
  using p = std::vector<std::pair<int, std::string>>;
  const alphabet_file& a = built_in_alphabet();
  EXPECT_EQ(pieces(a, "JAZZ"), (p{{10, "J"}, {1, "A"}, {26, "Z"}, {26, "Z"}}));
  EXPECT_EQ(pieces(a, "A B"), (p{{1, "A"}, {0, " "}, {2, "B"}}));
  EXPECT_EQ(pieces(a, "a1"), (p{{0, "a"}, {0, "1"}}));  // small letters are none of its
  // The literal is split because B is a hex digit and would otherwise join the escape before it. A
  // whole two-byte character is one piece, and a lead byte cut off at the end is a piece of its
  // own.
  EXPECT_EQ(pieces(a,
                   "\xC3\x9C"
                   "B\xC3"),
            (p{{0, "\xC3\x9C"}, {2, "B"}, {0, "\xC3"}}));
  EXPECT_TRUE(pieces(a, "").empty());
  EXPECT_EQ(a.letter_index("Q"), 17);
  // The whole text must be one letter: "QQ" gives 0 although it begins with one.
  for (const char* none : {"", "q", "QQ", " ", "\xC3\x9C"})
    EXPECT_EQ(a.letter_index(none), 0) << none;
}

TEST(AlphabetFile, TheLettersThatMoveAreThoseWhoseStepsHold) {
  std::string moving;
  for (int k = 1; k <= letter_count; ++k)
    if (letter_moves(k)) moving += letter_shape(k).letter;
  EXPECT_EQ(moving, "JZ");
}

// A letter of several characters is taken before the shorter ones it begins with or holds.
TEST(AlphabetFile, TheLongestLetterAtEachPlaceIsTakenFirst) {
  using p = std::vector<std::pair<int, std::string>>;
  alphabet_file a;
  // Indexes follow this order, S 1 to E 6. The short letters come first, so taking the first match
  // instead of the longest would fail here.
  for (const char* t : {"S", "C", "H", "SCH", "CH", "E"}) a.letters.push_back({t});
  EXPECT_EQ(pieces(a, "SCHE"), (p{{4, "SCH"}, {6, "E"}}));
  EXPECT_EQ(pieces(a, "ECHS"), (p{{6, "E"}, {5, "CH"}, {1, "S"}}));
  // The space breaks up SCH, and since "SC" is no letter either, S and C come out singly.
  EXPECT_EQ(pieces(a, "SC H"), (p{{1, "S"}, {2, "C"}, {0, " "}, {3, "H"}}));
  // At the first S the text reads SSC, so S alone fits; SCH is found one place later, and the last
  // H is left over.
  EXPECT_EQ(pieces(a, "SSCHH"), (p{{1, "S"}, {4, "SCH"}, {3, "H"}}));
}

}  // namespace alphabet_file_tests
}  // namespace kolvari
