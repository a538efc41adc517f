// A lesson draws the manual alphabet's hands by name, LETTER_A to LETTER_Z, as it draws HEAD:
// fixed texts, the letter programs' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "alphabet/letters.h"
#include "lesson/figure.h"
#include "lesson/lesson_file.h"
#include "tests/alphabet/hand_pixels.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

// Binary mode hands the lesson reader the file's bytes with their line ends unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string whole_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The white pixels between the legend's row and the printed letter: the hand alone.
testing::pixel_set hand_below_legend(const screen& s) {
  testing::pixel_set out;
  // Rows 8 to 151 are kept. With text rows 8 pixels high, that drops the first text row and
  // everything from the twentieth down (19 * 8 = 152).
  for (int y = 8; y < 152; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (s.pixel(x, y) == 3) out.insert({x, y});
  return out;
}

TEST(LetterShapes, ALessonsLetterBIsHandshowsBHandAtTheSamePlace) {
  const std::string path = std::string(KOLVARI_SOURCE_DIR) + "/tests/lesson/letter-b.toml";
  const std::string text = whole_file_text(path);
  // Read here first, so that a fault in the file fails with its own message before the same text
  // is run.
  const auto read = read_lesson_file(text);
  ASSERT_TRUE(read->faults.empty()) << read->faults.front().message;

  testing::run_setup setup;
  setup.lessons = {{path, text}};
  const testing::headless_run lesson = testing::run_headless("LETTER-B", "1", setup);
  const testing::headless_run handshow = testing::run_headless("HANDSHOW", "{WAIT 1}B{WAIT 1}");
  const std::vector<std::string> draws = lesson.args_of("draw");
  ASSERT_FALSE(draws.empty());
  // Letters count from 1, so 2 is B. The last draw must hold the whole joined text of the hand.
  EXPECT_NE(draws.back().find(letter_shape(2).joined()), std::string::npos) << draws.back();

  const testing::pixel_set drawn = hand_below_legend(lesson.final_screen());
  // Without this, two pictures with no hand at all would compare equal.
  EXPECT_GT(drawn.size(), 100u);
  EXPECT_EQ(drawn, hand_below_legend(handshow.final_screen()));
}

TEST(LetterShapes, EveryLetterIsNamedAndFixed) {
  for (int k = 1; k <= letter_count; ++k) {
    // Relies on the letter names standing in order in the enumeration: k = 1 gives LETTER_A and k
    // = 26 gives LETTER_Z.
    const auto name = static_cast<shape_name>(LETTER_A + k - 1);
    EXPECT_EQ(shape_name_text(name), "LETTER_" + std::string(1, letter_shape(k).letter));
    ASSERT_NE(figure_string(name), nullptr);
    EXPECT_EQ(figure_string(name), letter_shape(k).joined());
  }

  // Joined into a hand of the sign's own, drawn, and written back by the writer; never given
  // a text of the sign's own.
  const std::string lesson = R"(format = 1
name = "LETTERS"
word_count = 1
words = " BEE"
legend_lines = [{ row = 1, column = 1, text = "1=BEE" }]

[[signs]]
word = "BEE"
HAND_A = ["LETTER_B", "R2"]
steps = ['head', 'draw "C0M130,140C3X" LETTER_Z', 'draw "C0M150,140C3X" HAND_A']
)";
  const auto read = read_lesson_file(lesson);
  ASSERT_TRUE(read->faults.empty()) << read->faults.front().message;
  // Text to lesson, back to text, and to a lesson again. The written text must still say LETTER_Z
  // by name.
  const std::string written = lesson_file_text(read->lesson);
  EXPECT_NE(written.find("LETTER_Z"), std::string::npos) << written;
  const auto again = read_lesson_file(written);
  ASSERT_TRUE(again->faults.empty()) << again->faults.front().message;
  EXPECT_TRUE(same_lesson(read->lesson, again->lesson));
  const testing::headless_run run = testing::run_lesson(read->lesson, "1{WAIT 5}", 3);
  const std::vector<std::string> draws = run.args_of("draw");
  // HAND_A joins LETTER_B and R2, so its draw holds B's text followed directly by R2.
  const std::string z = letter_shape(26).joined(), b_and_more = letter_shape(2).joined() + "R2";
  EXPECT_NE(std::find_if(draws.begin(), draws.end(),
                         [&](const std::string& d) { return d.find(z) != std::string::npos; }),
            draws.end());
  EXPECT_NE(
      std::find_if(draws.begin(), draws.end(),
                   [&](const std::string& d) { return d.find(b_and_more) != std::string::npos; }),
      draws.end());

  // Puts a LETTER_B line in front of the sign's HAND_A line; 9 is the length of "HAND_A = ". The
  // steps name HAND_A with no equals sign, so find stops at the definition.
  std::string own = lesson;
  own.replace(own.find("HAND_A = "), 9, "LETTER_B = \"U3\"\nHAND_A = ");
  const auto refused = read_lesson_file(own);
  ASSERT_EQ(refused->faults.size(), 1u);
  EXPECT_NE(refused->faults[0].message.find("LETTER_B is a letter's hand, whose text is fixed"),
            std::string::npos)
      << refused->faults[0].message;
}

}  // namespace
}  // namespace kolvari
