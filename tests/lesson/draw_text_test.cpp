// The interpreter and the lesson checker read draw texts alike: a text the interpreter draws
// whole, passing over nothing, is one `kolvari lesson check` accepts, and a text it would
// pass over a part of is one the checker refuses, at that part.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lesson/lesson_file.h"
#include "runtime/draw_macro.h"

namespace kolvari {
namespace {

enum class draw_verdict { draws, refuses };
enum class text_stands { in_a_shape, in_a_draw };  // HAND_A's text, or a draw's text before HAND_A

struct draw_text_case {
  std::string text;
  text_stands where;
  draw_verdict expected;
  const char* says = nullptr;  // what the checker says of a text it refuses
};

// A TOML basic string of the text.
std::string toml_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string lesson_drawing(const draw_text_case& t) {
  const bool shape = t.where == text_stands::in_a_shape;
  return std::string(R"(format = 1
name = "TEXTS"
word_count = 1
words = " FLAT"
legend_lines = [{ row = 1, column = 1, text = "1=FLAT" }]

[[signs]]
word = "FLAT"
HAND_A = )") +
         (shape ? toml_quoted(t.text) : "\"U3\"") + "\nsteps = ['head', 'draw \"" +
         (shape ? "C0M130,140C3X" : t.text) + "\" HAND_A']\n";
}

// What the checker says: empty when it accepts the file.
std::string checker_says(const draw_text_case& t) {
  std::string out;
  const auto read = read_lesson_file(lesson_drawing(t));
  for (const lesson_fault& f : read->faults)
    out += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.message + "\n";
  return out;
}

// How many commands the interpreter passed over, drawing the text as the lesson would.
std::size_t interpreter_passes_over(const draw_text_case& t, shape_cache* cache) {
  const std::string hand = t.where == text_stands::in_a_shape ? t.text : "U3";
  screen s;
  s.set_mode(screen_mode::graphics);
  pen p;
  std::size_t skipped = 0;
  const macro_text text = t.where == text_stands::in_a_shape
                              ? macro_text{"C0M130,140C3X", hand}
                              : macro_text{std::string_view(t.text), hand};
  run_draw_macro(s, p, text, nullptr, cache, false, nullptr, &skipped);
  return skipped;
}

TEST(DrawText, TheInterpreterAndTheCheckerGiveTheSameVerdict) {
  constexpr auto shape = text_stands::in_a_shape;
  constexpr auto draw = text_stands::in_a_draw;
  constexpr auto draws = draw_verdict::draws;
  constexpr auto refuses = draw_verdict::refuses;
  const char* const no_command = "is no command of the draw-macro language";
  const std::vector<draw_text_case> cases = {
      {"BU10R6D10L6", shape, draws},
      {"", shape, draws},
      {"          ", shape, draws},
      {"u3r2 f2  g1L1 h1", shape, draws},  // either case, blanks anywhere
      {"U 7D 04", shape, draws},
      {"DD4F0", shape, draws},
      {"S0U3", shape, draws},  // every move stays in place
      {"S255U1", shape, draws},
      {"S256U1", shape, refuses, "a scale is from 0 to 255"},
      {"S 08", shape, draws},
      {"TA400U3", shape, draws},  // 40 degrees
      {"TA-400U3", shape, draws},
      {"TA+45U3TA0", shape, draws},
      {"T A 45U1", shape, draws},
      {"TA - 45U1", shape, draws},
      {"TA+-45", shape, refuses, "TA needs an angle in degrees, as in TA-45, not '-'"},
      {"TA++45", shape, refuses, "TA needs an angle in degrees, as in TA-45, not '+'"},
      {"TA", shape, refuses, "TA needs an angle in degrees, as in TA-45, but the text ends"},
      {"TA-U2", shape, refuses, "TA needs an angle in degrees, as in TA-45, not 'U'"},
      {"T45", shape, refuses, "T stands in TA, the turn angle, as in TA-45, not '4'"},
      {"U10000", shape, draws},  // a count past 9999
      {"U99999999999999999999R1", shape, draws},
      {"M150,140", shape, draws},
      {"M 150 , 140", shape, draws},
      {"M400,300U1", shape, draws},  // off the screen: nothing shows
      {"M99999999999,5", shape, draws},
      {"M150", shape, refuses, "M needs x,y with a comma between, as in M150,140, but the text"},
      {"M150,", shape, refuses, "M needs x,y in digits, as in M150,140, but the text ends"},
      {"M,140", shape, refuses, "M needs x,y in digits, as in M150,140, not ','"},
      {"M-5,10", shape, refuses, "M needs x,y in digits, as in M150,140, not '-'"},
      {"M=5,10", shape, refuses, "= takes a number from the program"},
      {"BM150,140U2", shape, draws},  // carried there unseen
      {"BC3U2", shape, draws},
      {"U2B", shape, draws},  // the next text's first move is blank
      {"C0U1C3U1", shape, draws},
      {"C4U1", shape, refuses, "colours are 0 (the background) to 3 (white)"},
      {"C", shape, refuses, "C needs a colour 0 to 3, as in C3, but the text ends"},
      {"Q", shape, refuses, no_command},
      {"U3Q", shape, refuses, no_command},  // garbage after the last command
      {"U3 4", shape, refuses, "a number stands after its command letter"},
      {"3U", shape, refuses, "a number stands after its command letter"},
      {"+U3", shape, refuses, no_command},
      {"U3;R2", shape, refuses, no_command},
      {"NU3", shape, refuses, no_command},
      {"A5P1", shape, refuses, no_command},
      {"=5", shape, refuses, "= takes a number from the program"},
      {"U\t3", shape, refuses, "the control character 09"},  // a tab is no blank
      {"U3\xc3\x84", shape, refuses, "a character outside ASCII"},
      {"X", shape, refuses, "a shape's text cannot run another shape"},
      {"C3XU2", shape, refuses, "a shape's text cannot run another shape"},
      {"C0M130,140C3X", draw, draws},
      {"C0M130,140C3x   ", draw, draws},
      {"TA45S14X", draw, draws},
      {"C0BM130,140C3X", draw, draws},
      {"C3XU2X", draw, refuses, "X runs the shape named after the text"},
      {"C0M130,140,C3X", draw, refuses, no_command},
      {"C0M130,140C3TAX", draw, refuses, "TA needs an angle in degrees, as in TA-45, not 'X'"},
  };
  for (const draw_text_case& t : cases) {
    SCOPED_TRACE(t.where == shape ? "HAND_A = \"" + t.text + "\""
                                  : "draw \"" + t.text + "\" HAND_A");
    const std::string said = checker_says(t);
    const draw_verdict checker = said.empty() ? draws : refuses;
    shape_cache cache;
    const std::size_t skipped = interpreter_passes_over(t, nullptr);
    EXPECT_EQ(interpreter_passes_over(t, &cache), skipped)
        << "the cache passes over what the text does";
    const draw_verdict interpreter = skipped == 0 ? draws : refuses;
    EXPECT_EQ(interpreter, checker) << said;
    EXPECT_EQ(checker, t.expected) << said;
    if (t.says) {
      EXPECT_NE(said.find(t.says), std::string::npos) << said;
    }
  }
}

// An X that ends a draw's text with no shape after it is told once, by the draw.
TEST(DrawText, AnXThatRunsNothingIsOneFault) {
  for (const char* step : {"draw \"C0M130,140C3X\"", "draw \"C0M130,140C3X  \" \"R2\""}) {
    SCOPED_TRACE(step);
    std::string text =
        lesson_drawing({"C0M130,140C3X", text_stands::in_a_draw, draw_verdict::draws});
    const std::string was = "draw \"C0M130,140C3X\" HAND_A";
    text.replace(text.find(was), was.size(), step);
    const auto read = read_lesson_file(text);
    ASSERT_EQ(read->faults.size(), 1u) << text;
    EXPECT_NE(read->faults[0].message.find("the X at the end of this text needs a shape after it"),
              std::string::npos)
        << read->faults[0].message;
  }
}

}  // namespace
}  // namespace kolvari
