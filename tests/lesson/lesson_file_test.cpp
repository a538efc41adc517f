/*
 * Tests the reading, checking, dumping and creating of lesson files written in TOML. The first
 * half starts from one small two-sign lesson, changes a passage of it and runs the result through
 * the lesson command or straight through read_lesson_file, then compares status, output and fault
 * positions. Round trips turn a lesson into text and read it back, with same_lesson as the judge.
 * The second half, in its own namespace, takes a one-sign lesson to the edge of a bound and one
 * past it. Both halves edit by searching for exact text, so the wording and spacing of the base
 * lessons matter to the tests that change them.
 */
#include "lesson/lesson_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "lesson/lesson_command.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/traits/traits.h"
#include "tests/lesson/lesson_harness.h"

namespace kolvari {
namespace {

// The order matters: the dump test expects the error for an unknown name to list the lessons in
// just this order.
std::vector<const lesson_description*> built_in() {
  return {&curtain1_lesson(), &curtain2_lesson(), &curtain3_lesson(),
          &traits_lesson(),   &moods_lesson(),    &hearts_lesson()};
}

// A folder of the test's own, removed at the end.
class folder {
 public:
  // mkdtemp writes the unique ending over the X's in place, so the name has to be a writable array
  // and not a pointer to a literal.
  folder() {
    char name[] = "/tmp/kolvari-lesson-files-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~folder() {
    // The overload with an error code reports a failed removal through e instead of throwing,
    // which would end the program if it left a destructor.
    std::error_code e;
    std::filesystem::remove_all(path_, e);
  }
  // Writes the text and gives back the full path, ready to be an argument of the command. A file
  // already there under that name is replaced, which lets the fault cases reuse one name.
  std::string file(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test can read the file. Binary mode keeps the bytes as given, and with them the lines and
    // columns that faults are compared by.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Only builds the path and creates nothing, so it serves for files that must be missing or that
  // the command itself has to write. With an empty name it gives the folder itself, ending in a
  // slash.
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What one run of the command leaves behind: its status and its two output streams, kept apart so
// that a test can tell a report from an error message.
struct command_result {
  int status;
  std::string out, err;
};

// Runs the command inside the test process, with string streams in place of the standard ones. The
// arguments start at the subcommand, as in {"check", file}, without a program name.
command_result lesson(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = lesson_command(args, built_in(), "usage: kolvari lesson ...\n", out, err);
  return {status, out.str(), err.str()};
}

// The base lesson of the tests below, which must itself have no faults. The tests replace the
// first match of a passage, so the layout counts: 'pause 2', is followed by a line end only in the
// sign FLAT, and that is how a case reaches that sign's steps. HAND_B is joined from HAND_A and a
// text, and the repeat is the fifth step of DROP.
const char* const scenery = R"(format = 1
name = "SCENERY"
word_count = 2
words = " FLAT,DROP"
legend_lines = [{ row = 1, column = 1, text = "1=FLAT:2=DROP" }]

[[signs]]
word = "FLAT"
HAND_A = "BU10R6D10L6"
steps = [
  'head',
  'draw "C0M130,140C3X" HAND_A',
  'pause 2',
  'draw "C0M130,140X" HAND_A',
]

[[signs]]
word = "DROP"
HAND_A = "U6R6D6L6"
HAND_B = ["HAND_A", "R2"]
steps = ['head', 'draw "C0M150,120C3X" HAND_B', 'pause 2', 'draw "C0M150,120X" HAND_B', 'repeat 2-4 2 passes']
)";

// Line and column, from 1, of the first `at` in `text`, `skip` characters on.
std::string position_of(const std::string& text, const std::string& at, std::size_t skip = 0) {
  // Columns are counted in bytes here, so the result agrees with a count in characters only while
  // the text before the place on its line is ASCII. The line is that of the start of `at`, so
  // `skip` must not lead past the end of that line.
  const std::size_t i = text.find(at);
  // The returned text matches no reported position, so a test whose passage has gone fails and
  // shows why.
  if (i == std::string::npos) return "(" + at + " is not in the file)";
  // The line starts just after the last line end before the match, or at 0 on the first line.
  const std::size_t start = text.rfind('\n', i) == std::string::npos ? 0 : text.rfind('\n', i) + 1;
  const auto line = std::count(text.begin(), text.begin() + static_cast<long>(i), '\n') + 1;
  return std::to_string(line) + ":" + std::to_string(i + skip - start + 1);
}

TEST(LessonCheck, ACleanFileGivesStatusZero) {
  folder d;
  // Comments may be written in any language.
  const std::string file =
      d.file("scenery.toml", std::string(scenery) + "# Le rideau tombe: \u00e9 \u00c4 \u3000\n");
  // The command goes through a file on disk, while the rest of the test reads the same lesson from
  // memory to look at its fields.
  const command_result r = lesson({"check", file});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, file + ": SCENERY, 2 signs, no faults\n");
  const auto read = read_lesson_file(scenery);
  ASSERT_TRUE(read->faults.empty());
  // A reference into what `read` points to, so `read` has to stay alive as long as `l` is used.
  const lesson_description& l = read->lesson;
  EXPECT_STREQ(l.words, " FLAT,DROP");
  EXPECT_STREQ(l.return_program, "ANNEX");  // what is left out takes its documented value
  EXPECT_STREQ(l.hint_line, "PRESS THE NUMBER        <ESC> FOR MENU");
  EXPECT_EQ(l.retry_pause, 2);
  ASSERT_EQ(l.signs.size(), 2u);
  ASSERT_EQ(l.signs[1].shapes.size(), 2u);
  // A joined shape keeps its parts: HAND_B holds a reference to HAND_A followed by the text R2,
  // not one flattened string.
  EXPECT_EQ(l.signs[1].shapes[1].value[0].shape, HAND_A);
  EXPECT_STREQ(l.signs[1].shapes[1].value[1].literal, "R2");
  // Index 4 is the fifth step, since the vector counts from 0. The first and last values inside
  // the repeat stay as the file writes them, counted from 1.
  const step& rep = l.signs[1].steps[4];
  EXPECT_EQ(rep.what, action::repeat);
  EXPECT_EQ(rep.first, 2);
  EXPECT_EQ(rep.last, 4);
  EXPECT_EQ(rep.passes, 2);
}

// One change to the base lesson and the fault it must bring. The fields `to` and `says` are
// compared as text, and `what` only labels a failure.
struct fault_case {
  const char* what;
  const char* from;  // in the clean file; "" adds `to` at the end
  // A std::string and not a pointer, because some replacements are put together at run time and
  // the case has to own them.
  std::string to;
  const char* at;  // where the fault points: the first `at` in the changed file, `skip` on
  std::size_t skip;
  // A part of the message is enough; it is looked for anywhere in the rest of the line.
  const char* says;
};

// Each case is judged alone, starting again from the base lesson. One change may bring several
// faults, so the test asks that the wanted one is among the lines reported and does not count
// them.
TEST(LessonCheck, EachFaultIsReportedAtItsLineAndColumn) {
  // One character more than the 1000 that a shape may hold.
  const std::string long_text(1001, 'U');
  const std::vector<fault_case> cases = {
      {"a bad character in a draw text", "C0M130,140C3X", "C0M130,140Q3X", "Q3X", 0,
       "'Q' is no command of the draw-macro language"},
      {"a bad character in a shape", "BU10R6D10L6", "BU10R6D10L6Z", "Z\"", 0, "'Z' is no command"},
      {"a bad character behind an escape", "'draw \"C0M130,140X\" HAND_A'",
       "\"draw \\\"C0Q130,140X\\\" HAND_A\"", "Q130", 0, "'Q' is no command"},
      {"a character counted as one column", "word = \"FLAT\"", "word = \"FL\u00c4T\"", "FL\u00c4",
       2, "a character outside ASCII"},
      {"an M without its y", "C0M130,140X", "C0M130X", "130X", 3, "M needs x,y with a comma"},
      {"a colour the screen has not", "C0M150,120C3X", "C0M150,120C7X", "C7X", 0,
       "colours are 0 (the background) to 3"},
      {"an unknown step", "'pause 2',\n", "'paws 2',\n", "paws", 0,
       "unknown step paws; a step is head, draw"},
      {"a missing shape part", "'draw \"C0M130,140X\" HAND_A'", "'draw \"C0M130,140X\"'",
       "C0M130,140X\"'", 0, "the X at the end of this text needs a shape after it"},
      {"a shape the sign does not give", "'draw \"C0M130,140X\" HAND_A'",
       "'draw \"C0M130,140X\" HAND_D'", "HAND_D", 0, "HAND_D has no value yet"},
      {"a shape not after an X", "'draw \"C0M130,140X\" HAND_A'", "'draw \"C0M130,140\" HAND_A'",
       "140\" HAND_A", 5, "HAND_A must follow a text that ends in X"},
      {"an unknown shape", "'draw \"C0M130,140X\" HAND_A'", "'draw \"C0M130,140X\" HAND_Z'",
       "HAND_Z", 0, "unknown shape HAND_Z"},
      {"a joined shape of a shape not yet given", "[\"HAND_A\", \"R2\"]", "[\"HAND_C\", \"R2\"]",
       "\"HAND_C\"", 0, "HAND_C has no value yet when HAND_B is assigned"},
      {"a figure string given again", "HAND_A = \"U6R6D6L6\"",
       "TORSO = \"U6R6D6L6\"\nHAND_A = \"U6R6D6L6\"", "TORSO", 0, "TORSO is a figure string"},
      {"a repeat outside the steps", "'repeat 2-4 2 passes'", "'repeat 2-6 2 passes'", "2-6", 0,
       "the repeat must close a run of the steps before it: steps 1 to 4"},
      {"a repeat that reads wrong", "'repeat 2-4 2 passes'", "'repeat 2 to 4'", "repeat 2 to", 0,
       "a repeat reads 'repeat FIRST-LAST PASSES passes'"},
      {"too many passes", "'repeat 2-4 2 passes'", "'repeat 2-4 11 passes'", "11 passes", 0,
       "a repeat makes 1 to 10 passes"},
      {"a pause too long", "'pause 2',\n", "'pause 11',\n", "11'", 0, "at most 10 seconds"},
      {"a word count that does not match", "word_count = 2", "word_count = 3", "3\n", 0,
       "word_count is 3, but the lesson has 2 signs"},
      {"a word list that does not match", " FLAT,DROP", " FLAT,DRIP", "\" FLAT,DRIP", 0,
       "word 2 of words is \"DRIP\", but sign 2 is \"DROP\""},
      {"a duplicate sign word", "word = \"DROP\"", "word = \"FLAT\"", "\"FLAT\"\nHAND_A = \"U6", 0,
       "\"FLAT\" is the word of sign 1 too"},
      {"a legend line wider than the screen", "column = 1", "column = 30", "30", 0,
       "the line must fit in the 40 columns of its row"},
      {"an unknown key", "word_count = 2\n", "word_count = 2\npractise_only = true\n",
       "practise_only", 0, "unknown key practise_only"},
      {"a value of the wrong kind", "word_count = 2", "word_count = \"two\"", "\"two\"", 0,
       "word_count must be a whole number"},
      {"a draw text too long", "BU10R6D10L6", long_text, "\"UUU", 0, "a shape holds at most 1000"},
      {"a circle step without the lesson's circle", "'pause 2',\n", "'circle HAND_A',\n",
       "circle HAND_A", 0, "a circle step needs the lesson's circle"},
      {"a head of another shape", "word_count = 2",
       "word_count = 2\ndraw_head = ['draw \"X\" TORSO']", "TORSO'", 0,
       "draw_head can draw only the shape HEAD"},
      {"a head text whose X runs nothing", "word_count = 2",
       "word_count = 2\ndraw_head = ['draw \"C0M185,100C3S16X\"']", "C0M185,100C3S16X", 0,
       "the X at the end of this text needs a shape after it"},
      {"a newer format", "format = 1", "format = 2", "2", 0,
       "this program reads lesson files of format = 1"},
      {"not TOML", "name = \"SCENERY\"", "name = \"SCENERY", "name", 15, "this is not TOML"},
      {"a sign that draws too much", "'pause 2',\n",
       "'draw \"" + std::string(900, 'D') +
           "\"', 'repeat 2-2 10 passes', 'repeat 2-3 10 passes',\n"
           "'repeat 2-4 10 passes',\n",
       "[[signs]]\nword = \"FLAT\"", 0, "sign 1 draws more than 200000 characters"},
      {"a sign of too many steps", "'pause 2',\n",
       "'draw \"S8\"', 'repeat 2-2 10 passes', 'repeat 2-3 10 passes', 'repeat 2-4 10 passes',\n"
       "'repeat 2-5 10 passes',\n",
       "[[signs]]\nword = \"FLAT\"", 0, "sign 1 runs more than 10000 steps"},
      {"a sign that pauses too long", "'pause 2',\n", "'pause 10', 'repeat 2-2 7 passes',\n",
       "[[signs]]\nword = \"FLAT\"", 0, "sign 1 pauses more than 60 seconds"},
      {"nesting too deep for the reader", "word_count = 2\n",
       "word_count = 2\n" +
           [] {
             // Seventy dots on one line, where 64 are allowed. Each "a." takes two characters, so
             // the 65th dot stands 2 * 64 + 1 = 129 characters after the first letter, which is
             // the `skip` of this case.
             std::string k;
             for (int i = 0; i < 70; ++i) k += "a.";
             return k + "b = 1\n";
           }(),
       "a.a.", 129, "more than 64 dots outside quotes on one line"},
      {"a character outside ASCII outside quotes", "word_count = 2\n", "word_count = 2 \u00e9\n",
       "\u00e9", 0, "this is not TOML: "},
      // A legend of N=WORD entries is what a test is answered by.
      {"a legend that swaps two words: the first", "1=FLAT:2=DROP", "1=DROP:2=FLAT", "1=DROP", 0,
       "the legend gives 1=DROP, but sign 1 is \"FLAT\""},
      {"a legend that swaps two words: the second", "1=FLAT:2=DROP", "1=DROP:2=FLAT", "2=FLAT", 0,
       "the legend gives 2=FLAT, but sign 2 is \"DROP\""},
      {"a legend without a sign's number", "1=FLAT:2=DROP", "1=FLAT:", "1=FLAT:", 7,
       "the legend has no entry for sign 2 (\"DROP\"); give it 2=DROP"},
      {"a legend's number missing before another", "1=FLAT:2=DROP", "2=DROP", "2=DROP", 0,
       "the legend has no entry for sign 1 (\"FLAT\")"},
      {"a legend's number that no sign has", "1=FLAT:2=DROP", "1=FLAT:2=DROP:3=WING", "3=WING", 0,
       "the legend gives 3=WING, but the lesson has no sign 3"},
      {"a legend's number given twice", "1=FLAT:2=DROP", "1=FLAT:2=DROP:1=FLAT", "1=FLAT", 14,
       "the legend gives the number 1 twice"},
      {"a legend's word on its second line", "text = \"1=FLAT:2=DROP\" }]",
       "text = \"1=FLAT:\" }, { row = 3, column = 2, text = \"2=DRIP\" }]", "2=DRIP", 0,
       "the legend gives 2=DRIP, but sign 2 is \"DROP\""},
      {"other answers that are no list", "word = \"DROP\"\n", "word = \"DROP\"\nalso = \"FALL\"\n",
       "\"FALL\"", 0, "also must be a list of 1 to 8 other answers"},
      {"another answer that is the word", "word = \"DROP\"\n",
       "word = \"DROP\"\nalso = [\"DROP\"]\n", "[\"DROP\"]", 1, "\"DROP\" is given already"},
      {"another answer with a comma", "word = \"DROP\"\n", "word = \"DROP\"\nalso = [\"FALL,S\"]\n",
       "\"FALL,S\"", 0, "an answer is 1 to 30 characters without a comma"},
      // How the menus list it.
      {"a title too long", "word_count = 2", "title = \"A TITLE OF TWENTY CH\"\nword_count = 2",
       "\"A TITLE", 0, "title is 20 characters long; at most 16 fit"},
      {"a title of blanks", "word_count = 2", "title = \" \"\nword_count = 2", "\" \"", 0,
       "title must be 1 to 16 characters, no blank at either end"},
      {"a teaches line of nothing", "word_count = 2", "teaches = \"\"\nword_count = 2", "\"\"", 0,
       "teaches must say what the lesson teaches"},
      {"a teaches line the screen cannot show", "word_count = 2",
       "teaches = \"fl\u00e4t\"\nword_count = 2", "\u00e4", 0, "a character outside ASCII"},
      {"a menu of no rows", "word_count = 2", "menu = []\nword_count = 2", "[]", 0,
       "menu must be a list of 1 to 3 texts"},
      {"a menu of four rows", "word_count = 2",
       "menu = [\"-a\", \"-b\", \"-c\", \"-d\"]\nword_count = 2", "[\"-a", 0,
       "menu must be a list of 1 to 3 texts"},
      {"a menu's row that is no text", "word_count = 2", "menu = [\"-a\", 2]\nword_count = 2", "2]",
       0, "each row of menu is a text in quotes"},
      {"a menu's row past the screen's edge", "word_count = 2",
       "menu = [\"-a\", \"" + std::string(59, 'x') + "\"]\nword_count = 2", "\"xxx", 0,
       "a row of menu is 59 characters long; at most 58 fit"},
      {"a menu's first row too long after its title", "word_count = 2",
       "title = \"SIXTEEN-LETTERS!\"\nmenu = [\"" + std::string(50, 'x') + "\"]\nword_count = 2",
       "\"xxx", 0, "the first row of menu is 50 characters long; after the title, at most 49 fit"},
      {"a place in ANNEX past its keys", "word_count = 2", "annex_place = 10\nword_count = 2", "10",
       0, "annex_place is a number of ANNEX's choices, 1 to 9"},
  };
  // One folder serves all the cases; bad.toml is written afresh in each turn of the loop.
  folder d;
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = scenery;
    if (*c.from) {
      // A passage that is no longer in the base lesson stops the whole test here, since a case
      // that changed nothing would say nothing about its fault.
      const std::size_t i = text.find(c.from);
      ASSERT_NE(i, std::string::npos) << c.from;
      // Only the first match is replaced, so a passage that occurs in both signs changes the sign
      // FLAT.
      text.replace(i, std::string(c.from).size(), c.to);
    } else {
      text += c.to;
    }
    const std::string file = d.file("bad.toml", text);
    const command_result r = lesson({"check", file});
    EXPECT_EQ(r.status, 65);
    // The ": " after the column belongs to the comparison: without it a wanted column 1 would also
    // accept column 14.
    const std::string wanted = file + ":" + position_of(text, c.at, c.skip) + ": ";
    bool found = false;
    std::istringstream lines(r.out);
    // A line counts only if it begins with the wanted position and also holds the message, so the
    // right message at another place does not pass.
    for (std::string l; std::getline(lines, l);)
      found |= l.rfind(wanted, 0) == 0 && l.find(c.says) != std::string::npos;
    EXPECT_TRUE(found) << "wanted " << wanted << c.says << "\ngot\n" << r.out;
  }
}

// How the menus list a lesson: as its file says, or made from its name and its words, cut to
// fit the row; either way written back by the dump and read as the same lesson.
TEST(LessonFile, MenuKeysAreReadOrMadeFromTheNameAndWords) {
  // The new keys go in before word_count, among the lesson's own keys. At the end of the file they
  // would belong to the last sign's table.
  std::string given = scenery;
  given.replace(given.find("word_count"), 0,
                "title = \"Scenery\"\nteaches = \"flat and drop\"\n"
                "menu = [\"-flat, drop,\", \"-two signs\"]\nannex_place = 7\n");
  // SCENERY with two other words.
  auto of_words = [](const std::string& first, const std::string& second) {
    // Works on a fresh copy, so each call starts from the unchanged base lesson.
    std::string text = scenery;
    // Has no check of its own: if the passage is missing, find gives npos and replace throws,
    // which GoogleTest reports as a failure.
    auto swap = [&text](const std::string& from, const std::string& to) {
      text.replace(text.find(from), from.size(), to);
    };
    // The legend becomes two lines because long words do not fit in one. With the words of `many`
    // the entries take 20 and 25 characters, 45 together, and a row has 40 columns.
    swap("{ row = 1, column = 1, text = \"1=FLAT:2=DROP\" }",
         "{ row = 1, column = 1, text = \"1=" + first +
             ":\" }, { row = 3, column = 1, text = \"2=" + second + "\" }");
    // The word list, both sign words and the legend have to change together, as the check compares
    // them and would report a mismatch.
    swap(" FLAT,DROP", " " + first + "," + second);
    swap("word = \"FLAT\"", "word = \"" + first + "\"");
    swap("word = \"DROP\"", "word = \"" + second + "\"");
    return text;
  };
  const std::string many = of_words("FLATTENED SCENERY", "DROPPED BACKDROP PIECES");
  struct menu_case {
    const char* what;
    std::string text;
    std::string title, teaches;
    std::vector<std::string> menu;
    int annex_place;
  };
  // The left-out cases show what is made: the title from the name, the teaches line from the
  // words, and one menu row of the words in small letters behind a dash. The place in ANNEX is
  // then 0.
  const menu_case cases[] = {
      {"left out", scenery, "SCENERY", "FLAT, DROP", {"-flat, drop"}, 0},
      {"given", given, "Scenery", "flat and drop", {"-flat, drop,", "-two signs"}, 7},
      {"left out, of long words",
       many,
       "SCENERY",
       "FLATTENED SCENERY, DROPPED BACKDROP PIECES",
       {"-flattened scenery, dropped backdrop pieces"},
       0},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_lesson_file(c.text);
    // Adds each fault as a failure of its own, so the output shows the messages and not just that
    // there were some.
    for (const lesson_fault& f : read->faults) ADD_FAILURE() << fault_line("scenery", f);
    const lesson_description& l = read->lesson;
    // Both pointers must be set before the next lines build strings from them, since a std::string
    // cannot be made from a null pointer.
    ASSERT_TRUE(l.title && l.teaches);
    EXPECT_EQ(std::string(l.title), c.title);
    EXPECT_EQ(std::string(l.teaches), c.teaches);
    // The rows are copied into strings so that their text is compared, whatever type the lesson
    // holds them in.
    EXPECT_EQ(std::vector<std::string>(l.menu_lines.begin(), l.menu_lines.end()), c.menu);
    EXPECT_EQ(l.annex_place, c.annex_place);
    // The round trip also covers the made values: the text written from this lesson has to lead
    // back to the same title, teaches line, rows and place.
    const auto again = read_lesson_file(lesson_file_text(l));
    EXPECT_TRUE(again->faults.empty());
    EXPECT_TRUE(same_lesson(again->lesson, l));
  }
  // A row made from words too many for it is cut, and the comparison sees a changed row.
  const std::string longer = of_words("FLATTENED SCENERY FLATS", "DROPPED BACKDROP PIECES AGAIN");
  const auto cut = read_lesson_file(longer);
  for (const lesson_fault& f : cut->faults) ADD_FAILURE() << fault_line("longer", f);
  // The index below needs a row to exist, so the count is asserted first.
  ASSERT_EQ(cut->lesson.menu_lines.size(), 1u);
  // Uncut, the row would have 55 characters. The expected one has 50: the first 47 and three dots,
  // which breaks off inside the word "pieces".
  EXPECT_EQ(std::string(cut->lesson.menu_lines[0]),
            "-flattened scenery flats, dropped backdrop piec...");
  // The file is read twice to get two separate lessons; one is changed while the other stays as
  // read.
  const auto told = read_lesson_file(given);
  const auto other = read_lesson_file(given);
  // The number of rows stays at two, so only a comparison of the rows' text can tell the lessons
  // apart.
  other->lesson.menu_lines[1] = "-two more";
  EXPECT_FALSE(same_lesson(told->lesson, other->lesson));
}

// A legend in another form is the teacher's own: it is left unchecked with a line that says
// so, and the file stays clean. Every built-in lesson's legend is checked and agrees.
TEST(LessonCheck, ALegendInAnotherFormIsLeftUncheckedAndSaysSo) {
  folder d;
  std::string text = scenery;
  // 13 is the length of the passage replaced, 1=FLAT:2=DROP.
  text.replace(text.find("1=FLAT:2=DROP"), 13, "FLAT (1)  DROP (2)");
  const std::string file = d.file("own.toml", text);
  const command_result r = lesson({"check", file});
  EXPECT_EQ(r.status, 0) << r.out;
  // The whole output is compared, so the order is part of the test: first the remark, placed at
  // the legend's first character, then the line that finds no faults.
  EXPECT_EQ(r.out,
            file + ":" + position_of(text, "FLAT (1)") +
                ": the legend is not written as N=WORD entries joined by \":\", so it is not "
                "compared with the signs; a test is answered by the signs' numbers\n" +
                file + ": SCENERY, 2 signs, no faults\n");
  // Blanks inside a word and a ":" ending a line, as the built-in lessons write them.
  for (const lesson_description* l : built_in()) {
    SCOPED_TRACE(l->name);
    const auto read = read_lesson_file(lesson_file_text(*l));
    for (const lesson_fault& f : read->faults) ADD_FAILURE() << fault_line(l->name, f);
    // A note would mean that the legend was passed over unchecked, so for the built-in lessons a
    // note counts as a failure just like a fault.
    for (const lesson_fault& n : read->notes) ADD_FAILURE() << fault_line(l->name, n);
  }
}

// Other answers are read, written and read back, and a lesson that differs in them differs.
TEST(LessonCheck, OtherAnswersAreKeptWithTheirSign) {
  std::string text = scenery;
  // 14 is the length of the passage with its line end, so the new key gets a line of its own
  // inside the sign's table.
  text.replace(text.find("word = \"DROP\"\n"), 14,
               "word = \"DROP\"\nalso = [\"FALL\", \"DROPS\"]\n");
  const auto read = read_lesson_file(text);
  // front() is reached only when the assertion fails, and then the list has an entry.
  ASSERT_TRUE(read->faults.empty()) << fault_line("scenery", read->faults.front());
  ASSERT_EQ(read->lesson.signs[1].also.size(), 2u);
  EXPECT_STREQ(read->lesson.signs[1].also[1], "DROPS");
  // The answers belong to the sign whose table holds them, so FLAT must have none.
  EXPECT_TRUE(read->lesson.signs[0].also.empty());
  const auto again = read_lesson_file(lesson_file_text(read->lesson));
  EXPECT_TRUE(same_lesson(again->lesson, read->lesson));
  EXPECT_FALSE(same_lesson(read_lesson_file(scenery)->lesson, read->lesson));
}

TEST(LessonCheck, BoundsTheFileAndTheSignsAndReportsEveryFile) {
  // The fault for missing signs has no place in the text to point at, so it is expected at 1:1,
  // and as the last in the list.
  const auto none = read_lesson_file("format = 1\nname = \"EMPTY\"\n");
  ASSERT_FALSE(none->faults.empty());
  EXPECT_EQ(fault_line("empty.toml", none->faults.back()).rfind("empty.toml:1:1: no signs", 0), 0u);

  // One byte over the bound. To TOML the text is one long comment, so name and signs are missing
  // too, yet the size must be the only fault reported.
  const auto big = read_lesson_file(std::string(lesson_file_limits::most_bytes + 1, '#'));
  ASSERT_EQ(big->faults.size(), 1u);
  EXPECT_NE(big->faults[0].message.find("at most 1048576"), std::string::npos);

  // Two signs from the base lesson and eight more, 3 to 10, make ten, one over the bound. The word
  // count and the legend no longer agree either, so the wanted message is searched for among the
  // others.
  std::string ten = scenery;
  for (int k = 3; k <= 10; ++k)
    ten += "\n[[signs]]\nword = \"W" + std::to_string(k) + "\"\nsteps = ['head']\n";
  const auto many = read_lesson_file(ten);
  bool said = false;
  for (const lesson_fault& f : many->faults)
    said |= f.message.find("a lesson has 1 to 9 signs") != std::string::npos;
  EXPECT_TRUE(said);
  // Past the bound a lesson still comes back, but with no more than nine signs in it.
  EXPECT_LE(many->lesson.signs.size(), 9u);

  std::string slips = scenery;
  for (int k = 0; k < 300; ++k) slips = "slip" + std::to_string(k) + " = 1\n" + slips;
  const auto slipped = read_lesson_file(slips);
  ASSERT_EQ(slipped->faults.size(), 101u);
  EXPECT_EQ(fault_line("f", slipped->faults.back()), "f:101:1: and 200 faults more from here on");

  folder d;
  const std::string good = d.file("good.toml", scenery);
  // The unreadable file stands between two good ones to show that the command goes on after it:
  // there is one line for each of the three, and the one failure decides the status.
  const command_result r = lesson({"check", good, d.path("missing.toml"), good});
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.out.find(d.path("missing.toml") + ":1:1: cannot be read: No such file"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  // An empty name gives the path of the folder itself, which exists but cannot be read as a file.
  EXPECT_EQ(load_lesson_file(d.path(""))->faults[0].message, "cannot be read: it is a folder");
  // An endless device ends at the bound.
  EXPECT_NE(load_lesson_file("/dev/zero")->faults[0].message.find("longer than 1048576"),
            std::string::npos);
}

TEST(LessonCheck, TheFormatsOwnExampleIsClean) {
  // KOLVARI_SOURCE_DIR has to be defined by the build. If the document cannot be opened, the text
  // is empty and the assertion on `start` fails.
  std::ifstream in(std::string(KOLVARI_SOURCE_DIR) + "/docs/lesson-files.md");
  std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = doc.find("```toml\n");
  ASSERT_NE(start, std::string::npos);
  // The opening fence with its line end is 8 characters. The search for the closing one starts
  // after them, or it would find the opening fence again.
  const std::string example = doc.substr(start + 8, doc.find("```", start + 8) - start - 8);
  const auto read = read_lesson_file(example);
  for (const lesson_fault& f : read->faults) ADD_FAILURE() << fault_line("example", f);
  EXPECT_EQ(read->lesson.signs.size(), 2u);
}

TEST(LessonDump, EveryBuiltInLessonReadsBackAsItself) {
  for (const lesson_description* l : built_in()) {
    SCOPED_TRACE(l->name);
    // Goes through the command and not through lesson_file_text directly, so that what it prints
    // is itself shown to be a readable lesson file.
    const command_result r = lesson({"dump", l->name});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto read = read_lesson_file(r.out);
    for (const lesson_fault& f : read->faults) ADD_FAILURE() << fault_line("dump", f);
    EXPECT_TRUE(same_lesson(read->lesson, *l));
  }
  // The comparison sees a change as small as one pause.
  const auto read = read_lesson_file(lesson_file_text(curtain1_lesson()));
  // Only seconds changes. The test relies on the built-in lesson having another value than 2 in
  // this step.
  read->lesson.signs[0].steps[4].seconds = 2;
  EXPECT_FALSE(same_lesson(read->lesson, curtain1_lesson()));

  // The name of a lesson is found in small letters as well as in capitals.
  EXPECT_EQ(lesson({"dump", "moods"}).out, lesson({"dump", "MOODS"}).out);
  // QUIZABC is a program but not one of the lessons passed to the command, so it is refused like
  // any unknown name.
  const command_result none = lesson({"dump", "QUIZABC"});
  EXPECT_EQ(none.status, 64);
  EXPECT_NE(none.err.find("the lessons are CURTAIN1 CURTAIN2 CURTAIN3 TRAITS MOODS HEARTS"),
            std::string::npos);
  // No subcommand, or a check without files, gives the same status as an unknown lesson name,
  // unlike the 65 for faults in a file.
  EXPECT_EQ(lesson({}).status, 64);
  EXPECT_EQ(lesson({"check"}).status, 64);
}

TEST(LessonNew, WritesACleanLessonOfALettersHandThatRunsAndNeverWritesOverAFile) {
  folder d;
  const std::string file = d.path("opening-night.toml");
  ASSERT_EQ(lesson({"new", file}).status, 0);
  const command_result checked = lesson({"check", file});
  EXPECT_EQ(checked.status, 0) << checked.out;
  const auto read = load_lesson_file(file);
  ASSERT_TRUE(read->faults.empty());
  const lesson_description& l = read->lesson;
  // The lesson's name is made from the file's name, in capitals and without the folder or the
  // ending. Its 13 characters stay within the 16 a name may have.
  EXPECT_STREQ(l.name, "OPENING-NIGHT");
  ASSERT_EQ(l.signs.size(), 1u);
  // Puts the hand together again from the sign's shapes, in their order, as it may be split over
  // HAND_A and HAND_B. Only the first part of each value is taken, so that part has to be a text
  // and not a reference to another shape.
  std::string hand;
  for (const shape_entry& e : l.signs[0].shapes)
    if (e.name == HAND_A || e.name == HAND_B) hand += e.value[0].literal;
  EXPECT_EQ(hand, letter_shape(2).joined());  // the flat hand of B

  // In practice key 1 shows it: the head, the shoulders and the hand held four times.
  const testing::headless_run run = testing::run_lesson(l, "1{WAIT 30}{ESC}", 3);
  // Four pauses of 2 seconds, one for each time the hand is held.
  EXPECT_EQ(run.args_of("pause"), (std::vector<std::string>{"2", "2", "2", "2"}));
  std::size_t hands = 0;
  for (const std::string& draw : run.args_of("draw"))
    hands += draw.find(letter_shape(2).joined()) != std::string::npos;
  // Eight of the draws contain the whole hand, two for each of the four pauses.
  EXPECT_EQ(hands, 8u);
  // Escape leaves the lesson for ANNEX and hands on mode 3, the mode this run was started in.
  EXPECT_EQ(run.args_of("start").back(), "ANNEX mode=3");

  // Puts known text in the file, so that the check below can tell a refusal from a file written
  // anew.
  std::ofstream(file) << "kept";
  const command_result again = lesson({"new", file});
  EXPECT_EQ(again.status, 73);
  std::ifstream in(file);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The status alone would not show it: the command could refuse after having emptied the file, so
  // the content is compared too.
  EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace kolvari

// A lesson file's bounds, each at its edge and one past it, and where its faults are said:
// a teacher who writes right up to a bound is never refused, one past it always is.
namespace kolvari {
namespace lesson_limits {
namespace {

// The base lesson of the bound tests. It writes out the retry pause, the hint line and the circle
// so that a case has a value to replace. Its legend and steps lines have to stay exactly as the
// helpers below build them, because they are searched for as text.
const char* const one_sign = R"(format = 1
name = "LIMITS"
word_count = 1
words = " FLAT"
retry_pause = 2
hint_line = "PRESS THE NUMBER"
legend_lines = [{ row = 1, column = 1, text = "1=FLAT" }]
circle = { radius = 10, step = 5 }

[[signs]]
word = "FLAT"
HAND_A = "BU10R6D10L6"
steps = ['head', 'draw "C0M130,140C3X" HAND_A', 'pause 2', 'draw "C0M130,140X" HAND_A']
)";

// `one_sign` with its first `from` replaced.
std::string changed(const std::string& from, const std::string& to) {
  std::string text = one_sign;
  const std::size_t i = text.find(from);
  if (i == std::string::npos) {
    // Records the failure and goes on with the unchanged text, because a GoogleTest ASSERT can be
    // used only in a function that returns void.
    ADD_FAILURE() << from << " is not in the lesson";
    return text;
  }
  return text.replace(i, from.size(), to);
}

// Builds a steps line as the base lesson writes it, with the same ", " between steps. The single
// quotes make TOML literal strings, so the double quotes inside a draw step need no escape.
std::string steps_of(const std::vector<std::string>& steps) {
  std::string out = "steps = [";
  for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? ", '" : "'") + steps[i] + "'";
  return out + "]";
}

std::vector<std::string> times(int n, const std::string& step) {
  return std::vector<std::string>(static_cast<std::size_t>(n), step);
}

// Joins two lists of steps. The left one is taken by value, so the caller's list stays unchanged
// and can be used for both the edge and the step past it.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// All faults as text, one to a line, under the file name "f"; an empty result means there were
// none. Notes are left out, so a remark about a legend does not count against a case.
std::string faults_of(const std::string& text) {
  std::string out;
  const auto read = read_lesson_file(text);
  for (const lesson_fault& f : read->faults) out += fault_line("f", f) + "\n";
  return out;
}

// One bound: `edge` must be accepted and `past` refused. When `from` is empty, `edge` and `past`
// are whole lesson files, otherwise they are what replaces `from` in the base lesson.
struct limit_case {
  const char* what;
  std::string from, edge, past;
  const char* says;  // the fault one past the edge
};

TEST(LessonLimits, EachBoundHoldsAtItsEdgeAndRefusesOnePast) {
  // Used as the passage to replace, so it has to come out equal to the steps line of the base
  // lesson, character for character.
  const std::string steps =
      steps_of({"head", "draw \"C0M130,140C3X\" HAND_A", "pause 2", "draw \"C0M130,140X\" HAND_A"});
  const std::string legend = "{ row = 1, column = 1, text = \"1=FLAT\" }";
  // The legend's first line names the sign; the others say something else, as legends may.
  auto legends = [&](int n) {
    std::string out = "legend_lines = [";
    for (int i = 1; i <= n; ++i)
      out += (i > 1 ? ", " : "") + std::string("{ row = ") + std::to_string(i) +
             ", column = 1, text = \"" + (i == 1 ? "1=FLAT" : "SEE IT") + "\" }";
    return out + "]";
  };
  const std::string one_line = "legend_lines = [" + legend + "]";
  // n signs, and a legend that names each, four to a line.
  auto signs = [&](int n) {
    // Three texts grow side by side: the word list, the further sign tables and the legend, whose
    // last string is left open until the end. The check compares them, so they must name the same
    // signs.
    std::string words = " FLAT", more,
                lines = "legend_lines = [{ row = 1, column = 1, text = \"1=FLAT";
    for (int k = 2; k <= n; ++k) {
      words += ",W" + std::to_string(k);
      more += "\n[[signs]]\nword = \"W" + std::to_string(k) + "\"\nsteps = ['head']\n";
      // A new legend row begins when k leaves 1 on division by 4. For k = 5 the row is 5 / 4 + 1 =
      // 2 and for k = 9 it is 3, so signs 1 to 4 share row 1.
      lines +=
          (k % 4 == 1 ? "\" }, { row = " + std::to_string(k / 4 + 1) + ", column = 1, text = \""
                      : ":") +
          std::to_string(k) + "=W" + std::to_string(k);
    }
    std::string text = changed("word_count = 1\nwords = \" FLAT\"",
                               "word_count = " + std::to_string(n) + "\nwords = \"" + words + "\"");
    // The added text closes the string, the table and the list left open above. The further signs
    // go at the very end, each as a table of its own after the first sign.
    return text.replace(text.find(one_line), one_line.size(), lines + "\" }]") + more;
  };
  // The word changes in the word list, the legend and the sign at once, so that only its length
  // can be at fault. At 31 letters the legend entry has 33 characters and still fits its row.
  auto word_of = [&](int n) {
    const std::string w(static_cast<std::size_t>(n), 'W');
    std::string text = changed("words = \" FLAT\"", "words = \" " + w + "\"");
    text.replace(text.find("text = \"1=FLAT\""), 15, "text = \"1=" + w + "\"");
    return text.replace(text.find("word = \"FLAT\""), 13, "word = \"" + w + "\"");
  };
  // S8 is only two characters, so the 9,900 draws in the case of 10,000 steps come to 19,800
  // characters and stay far below the bound on drawing.
  const std::string s8 = "draw \"S8\"", d1000 = "draw \"" + std::string(1000, 'D') + "\"";
  // 110 steps run 9 times with their repeat row, that 10 times with the outer row:
  // ((110 + 1) * 9 + 1) * 10 = 10,000 steps.
  const std::vector<std::string> ten_thousand =
      times(110, s8) + std::vector<std::string>{"repeat 1-110 9 passes", "repeat 1-111 10 passes"};
  // Twice a text of 1000 characters drawn 100 times: 200,000 characters.
  const std::vector<std::string> hundred_texts = {d1000, "repeat 1-1 10 passes",
                                                  "repeat 1-2 10 passes"};
  // The first group takes steps 1 to 3, so the second group's repeats count from 4. Each group
  // draws 1000 * 10 * 10 = 100,000 characters, and the single D added for the case past the edge
  // makes 200,001.
  const std::vector<std::string> most_drawing =
      hundred_texts +
      std::vector<std::string>{d1000, "repeat 4-4 10 passes", "repeat 4-5 10 passes"};
  const std::vector<limit_case> cases = {
      {"the legend's last row", "row = 1", "row = 21", "row = 22", "row must be from 1 to 21"},
      {"the legend's first row", "row = 1", "row = 1", "row = 0", "row must be from 1 to 21"},
      {"a legend ending at column 40", "column = 1", "column = 35", "column = 36",
       "the line must fit in the 40 columns of its row: column 1 to 35 for its 6 characters"},
      {"a legend at column 1", "column = 1", "column = 1", "column = 0",
       "the line must fit in the 40 columns"},
      {"eight legend lines", "legend_lines = [" + legend + "]", legends(8), legends(9),
       "legend_lines must be a list of 1 to 8 lines"},
      {"the circle's largest radius", "radius = 10", "radius = 50", "radius = 51",
       "radius must be from 1 to 50 pixels"},
      {"the circle's smallest radius", "radius = 10", "radius = 1", "radius = 0",
       "radius must be from 1 to 50 pixels"},
      {"the circle's largest step", "step = 5", "step = 50", "step = 51",
       "step must be from 1 to 50 pixels"},
      {"the circle's longest hold", "step = 5", "step = 5, hold = 1", "step = 5, hold = 1.5",
       "hold must be from 0 to 1 seconds"},
      {"a repeat of the steps just before it", steps,
       steps_of({"head", "draw \"C0M130,140C3X\" HAND_A", "repeat 1-2 2 passes"}),
       steps_of({"head", "draw \"C0M130,140C3X\" HAND_A", "repeat 1-3 2 passes"}),
       "the repeat must close a run of the steps before it: steps 1 to 2"},
      {"a repeat's most passes", steps, steps_of({"head", "repeat 1-1 10 passes"}),
       steps_of({"head", "repeat 1-1 11 passes"}), "a repeat makes 1 to 10 passes"},
      {"a sign of 10,000 steps run", steps, steps_of(ten_thousand),
       steps_of(ten_thousand + times(1, s8)), "sign 1 runs more than 10000 steps"},
      {"a sign of 200 steps", steps, steps_of(times(200, s8)), steps_of(times(201, s8)),
       "sign 1 needs its steps: a list of 1 to 200 steps"},
      {"a sign drawing 200,000 characters", steps, steps_of(most_drawing),
       steps_of(most_drawing + times(1, "draw \"D\"")), "sign 1 draws more than 200000 characters"},
      {"a sign of 60 seconds", steps, steps_of({"pause 10", "repeat 1-1 6 passes"}),
       steps_of({"pause 10", "repeat 1-1 6 passes", "pause 0.5"}),
       "sign 1 pauses more than 60 seconds"},
      {"the longest pause", steps, steps_of({"pause 10"}), steps_of({"pause 10.5"}),
       "a pause lasts more than 0 and at most 10 seconds"},
      {"a text of 1000 characters", "\"BU10R6D10L6\"", "\"" + std::string(1000, 'U') + "\"",
       "\"" + std::string(1001, 'U') + "\"", "HAND_A is 1001 characters long"},
      {"the longest retry pause", "retry_pause = 2", "retry_pause = 10", "retry_pause = 10.5",
       "retry_pause must be from 0 to 10 seconds"},
      {"the longest hint line", "\"PRESS THE NUMBER\"", "\"" + std::string(61, 'H') + "\"",
       "\"" + std::string(62, 'H') + "\"", "hint_line is 62 characters long; at most 61 fit"},
      {"the longest name", "\"LIMITS\"", "\"" + std::string(16, 'L') + "\"",
       "\"" + std::string(17, 'L') + "\"", "name must be 1 to 16 characters long"},
      {"the longest word", "", word_of(30), word_of(31),
       "word is 31 characters long; at most 30 fit"},
      {"nine signs", "", signs(9), signs(10), "a lesson has 1 to 9 signs"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string edge = c.from.empty() ? c.edge : changed(c.from, c.edge);
    const std::string past = c.from.empty() ? c.past : changed(c.from, c.past);
    // At the edge no fault at all may be reported, not merely the absence of the one in question.
    EXPECT_EQ(faults_of(edge), "") << edge;
    const std::string said = faults_of(past);
    // Past the edge other faults may come along, so the message is only looked for.
    EXPECT_NE(said.find(c.says), std::string::npos) << "wanted " << c.says << "\ngot\n" << said;
  }
}

// Faults come in the order of the file, a line's from left to right, as an editor walks them.
TEST(LessonLimits, FaultsOnOneLineAreListedLeftToRight) {
  const std::string text =
      changed("legend_lines = [{ row = 1, column = 1, text = \"1=FLAT\" }]",
              "legend_lines = [{ row = 22, column = 1, text = \"1=FLAT\" }, { row = 2, column = 0, "
              "text = \"2=FLAT\" }]\nretry_paus = 1");
  const auto read = read_lesson_file(text);
  // Only the positions are kept, in the order the reader lists them, since the order is what is
  // tested.
  std::vector<std::string> at;
  for (const lesson_fault& f : read->faults)
    at.push_back(std::to_string(f.line) + ":" + std::to_string(f.column));
  // The space before "=" is needed: without it the search would stop at the correct retry_pause
  // further up. The whole list is compared, so there must be these three faults and no others.
  const std::vector<std::string> wanted = {position_of(text, "22"), position_of(text, "0,"),
                                           position_of(text, "retry_paus =")};
  EXPECT_EQ(at, wanted) << faults_of(text);
}

// A fault inside a text of several lines points at its character, whatever line it is on.
TEST(LessonLimits, AFaultInAMultiLineTextPointsAtItsCharacter) {
  struct c {
    const char* what;
    std::string shape;
    const char* at;  // the fault's character: the first `at`, `skip` on
    std::size_t skip;
    const char* says;
  };
  const char* const q = "'Q' is no command";
  const std::vector<c> cases = {
      {"after a line-ending backslash", "\"\"\"BU10R6 \\\n   D10Q6\"\"\"", "Q6", 0, q},
      {"after the first line end, which is dropped", "\"\"\"\nBU10R6\\\nD10Q6\"\"\"", "Q6", 0, q},
      {"after a backslash and an empty line", "\"\"\"BU10\\\n\nR6\\\n\tD10Q6\"\"\"", "Q6", 0, q},
      {"after escapes on its line", "\"\"\"BU10R6\\\n\\u0044\\u0031Q6\"\"\"", "Q6", 0, q},
      {"a line end kept in the text", "\"\"\"BU10R6\nQ6\"\"\"", "R6\n", 2,
       "the control character 0A"},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(t.what);
    // The quotes are part of the passage replaced, because each case brings its own triple quotes.
    const std::string text = changed("\"BU10R6D10L6\"", t.shape);
    const std::string said = faults_of(text);
    // Position and message are searched for as one piece, so the right message at a wrong place
    // fails.
    const std::string wanted = "f:" + position_of(text, t.at, t.skip) + ": " + t.says;
    EXPECT_NE(said.find(wanted), std::string::npos) << "wanted " << wanted << "\n" << said;
  }
}

}  // namespace
}  // namespace lesson_limits
}  // namespace kolvari
