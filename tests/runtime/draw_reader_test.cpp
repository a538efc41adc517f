// The draw-macro reader: each command with where it stands, its arguments and the digits it
// read, and what it skips with where it stumbled, across the pieces a program passes.
#include "runtime/draw_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kolvari {
namespace {

// commands_of looks a name up by the numeric value of a command's fault, so the order here has to
// follow the enumerators' values; a name out of place would print the wrong fault.
const char* const fault_names[] = {"",
                                   "unknown",
                                   "m_reference",
                                   "m_coordinate",
                                   "m_comma",
                                   "colour_missing",
                                   "colour_range",
                                   "scale_missing",
                                   "scale_range",
                                   "t_without_a",
                                   "turn_missing",
                                   "x_without_shape"};

// Piece 0 goes unnamed, so that places in a single text read as plain offsets: byte 4 of piece 0
// is "4", while byte 0 of piece 1 is "1:0".
std::string place_text(draw_place p) {
  return (p.piece ? std::to_string(p.piece) + ":" : "") + std::to_string(p.at);
}

std::string span_text(const draw_span& s) {
  return place_text(s.from) + "-" + place_text(s.to);
}

// One command a word: what it is and its arguments, then @ its first byte and the end.
std::string commands_of(draw_reader& r) {
  std::string out;
  for (draw_command c; r.next(c);) {
    if (!out.empty()) out += ' ';
    switch (c.op) {
      case draw_op::move:
        out += c.letter + std::to_string(c.count) + "(" + std::to_string(c.dx) + "," +
               std::to_string(c.dy) + ")";
        // The digits' place is printed only if digits were read. "U" and "g1" both have a count of
        // 1, but only the second shows a span, as in #5-6.
        if (!(c.number.from == c.number.to)) out += "#" + span_text(c.number);
        break;
      case draw_op::blank:
        out += "B";
        break;
      case draw_op::line_to:
        // The cast cuts off any fraction. The M150,120 expected below for 150.4 and 119.6
        // therefore shows that the reader has rounded already: a plain 119.6 would print as 119.
        out += "M" + std::to_string(static_cast<long>(c.x)) + "," +
               std::to_string(static_cast<long>(c.y)) + "#" + span_text(c.number) + "#" +
               span_text(c.second);
        break;
      case draw_op::colour:
        out += "C" + std::to_string(c.value);
        break;
      case draw_op::scale:
        out += "S" + std::to_string(c.value);
        break;
      case draw_op::turn:
        out += "TA" + std::to_string(c.value);
        break;
      case draw_op::shape:
        out += "X[" + *c.shape + "]";
        break;
      case draw_op::skipped:
        // The place after ! is where reading stumbled, which need not be where the skipped part
        // begins: "M150X" is skipped from 0 to 4 and lacks its comma at 4.
        out +=
            std::string("?") + fault_names[static_cast<int>(c.fault)] + "!" + place_text(c.wanted);
        break;
    }
    out += "@" + place_text(c.at) + "-" + place_text(c.end);
  }
  return out;
}

std::string commands_of(std::string_view text) {
  draw_reader r(text);
  return commands_of(r);
}

TEST(DrawReader, GivesEachCommandWithItsPlaceAndArguments) {
  struct row {
    const char* text;
    const char* commands;
  };
  // Too large a number is treated in two ways: U99999999 is cut to 1000000 with its span still
  // over all eight digits, while S256 is skipped whole. After a fault, reading goes on at the end
  // of what was skipped, so "M150X" still reports its X. A blank passes silently, a tab does not.
  const row rows[] = {
      {"", ""},
      {"   ", ""},
      {"U", "U1(0,-1)@0-1"},
      {"d 07", "D7(0,1)#2-4@0-4"},
      {"E2F3g1H0", "E2(1,-1)#1-2@0-2 F3(1,1)#3-4@2-4 G1(-1,1)#5-6@4-6 H0(-1,-1)#7-8@6-8"},
      {"L2R2", "L2(-1,0)#1-2@0-2 R2(1,0)#3-4@2-4"},
      {"C0M 150 , 140", "C0@0-2 M150,140#4-7#10-13@2-13"},
      {"BM1,2", "B@0-1 M1,2#2-3#4-5@1-5"},
      {"S0s255S256", "S0@0-2 S255@2-6 ?scale_range!7@6-10"},
      {"TA400ta-45T A+15", "TA40@0-5 TA-45@5-10 TA15@10-16"},
      {"U99999999", "U1000000(0,-1)#1-9@0-9"},
      {"C4C", "?colour_range!1@0-2 ?colour_missing!3@2-3"},
      {"M150X", "?m_comma!4@0-4 ?x_without_shape!5@4-5"},
      {"M,5", "?m_coordinate!1@0-1 ?unknown!1@1-2 ?unknown!2@2-3"},
      {"M=5,5", "?m_reference!1@0-2 ?unknown!2@2-3 ?unknown!3@3-4 ?unknown!4@4-5"},
      {"T5TA", "?t_without_a!1@0-1 ?unknown!1@1-2 ?turn_missing!4@2-4"},
      {"Q\tU", "?unknown!0@0-1 ?unknown!1@1-2 U1(0,-1)@2-3"},
  };
  for (const row& r : rows) EXPECT_EQ(commands_of(r.text), r.commands) << r.text;
  EXPECT_EQ(read_draw_text("C3U2").size(), 2u);
  EXPECT_EQ(read_draw_text("C3U2")[1].count, 2);
}

TEST(DrawReader, ReadsAcrossThePiecesOfAText) {
  const std::string hand = "U2";
  float x = 150.4f, y = 119.6f;
  // Pieces count from 0, so x is piece 1, y is piece 3 and the two uses of hand are 5 and 8. The U
  // alone in piece 6 takes its digit from piece 7, and the last X has no piece after it to name a
  // shape.
  const macro_text text{"C0M=", x, ",=", y, "C3 X  ", hand, "U", "3", hand, "X"};
  draw_reader r(text.pieces().data(), text.pieces().data() + text.pieces().size());
  // A reference's place is its piece; a command may end in another piece than it began.
  EXPECT_EQ(
      commands_of(r),
      "C0@0-2 M150,120#1:0-1:0#3:0-3:0@2-4:0 C3@4:0-4:2 X[U2]@4:3-6:0 U3(0,-1)#7:0-7:1@6:0-7:1 "
      "X[U2]@8:0-9:0 ?x_without_shape!9:1@9:0-9:1");
}

// Every byte of a text belongs to one command, or is a blank between them: a text can be
// cut, edited and put together again by its commands' places.
TEST(DrawReader, CommandsCoverTheTextInOrder) {
  // A fixed seed and plain remainders, with no library distribution, give the same texts on each
  // run and platform, so a failure can be repeated.
  std::mt19937 rng(31);
  const std::string alphabet = "UDLREFGHBMCSTAXudlrefghbmcstax0123456789 ,=+-;Q\t";
  for (int trial = 0; trial < 5000; ++trial) {
    std::string text;
    // Lengths run from 0 to 23. For an empty text the loop over commands has nothing to do and
    // only the check after it counts.
    for (std::size_t n = rng() % 24; n > 0; --n) text += alphabet[rng() % alphabet.size()];
    std::uint32_t last = 0;
    for (const draw_command& c : read_draw_text(text)) {
      ASSERT_EQ(c.at.piece, 0u) << text;
      ASSERT_EQ(c.end.piece, 0u) << text;
      // Skipped parts must take at least one byte too; a command that ended where it began would
      // leave the reader standing still.
      ASSERT_LT(c.at.at, c.end.at) << text;
      // The first byte after the previous end that is no blank must begin this command, which
      // rules out gaps and overlaps alike. In "C0 M1,2" the first command ends at 2, so the next
      // has to begin at 3.
      ASSERT_EQ(text.find_first_not_of(' ', last), c.at.at) << text;
      if (c.number.from.at < c.number.to.at) {
        ASSERT_GE(c.number.from.at, c.at.at) << text;
        ASSERT_LE(c.number.to.at, c.end.at) << text;
        ASSERT_EQ(text.substr(c.number.from.at, c.number.to.at - c.number.from.at)
                      .find_first_not_of("0123456789"),
                  std::string::npos)
            << text;
      }
      last = c.end.at;
    }
    // Only blanks may follow the last command; the search also gives npos when that command ends
    // the text.
    ASSERT_EQ(text.find_first_not_of(' ', last), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kolvari
