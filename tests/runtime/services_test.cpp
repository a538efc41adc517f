/*
 * Drives the runtime's services through scripted keys and virtual clocks, so time passes only when
 * a wait moves the clock and a run needs no real waiting. Many tests build a `machine`, call its
 * services as a lesson would, then read the result back from the screen, the clock or the thrown
 * exception. Where the waits, presents or sounds themselves are under test, a small front end
 * written here stands in for the headless one and records them. Key buffer, data list and number
 * parsing are also tested directly. State is not shared between tests, as each builds its own
 * objects.
 */
#include "runtime/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>
#include <set>

#include "frontends/headless/headless.h"

#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::trimmed_row;

struct machine {
  explicit machine(std::string_view keys = "", double clock = 0)
      : front(clock, 3600), rt(front, nullptr, key_source(parse_key_script(keys))) {}
  // `front` must stay declared before `rt`: members are built in this order and `rt` works through
  // `front`, which must also outlive it.
  headless_frontend front;
  services rt;
  const screen& s() const { return rt.current_screen(); }
};

// The text has 38 characters. From column 20 a 40-column row takes 21 of them (columns 20 to 40)
// and the other 17 go to row 23, so the line end leaves the cursor on row 24. On 80 columns all 38
// fit and row 23 stays empty.
TEST(Printing, WrapsPastTheLastColumnOnBothScreens) {
  struct wrap_case {
    screen_mode mode;
    int columns;
  };
  for (const wrap_case c : {wrap_case{screen_mode::text, 80}, wrap_case{screen_mode::graphics, 40}}) {
    machine m;
    m.rt.set_screen_mode(c.mode);
    m.rt.locate(22, 20);
    const std::string text = "PRESS A LETTER          <ESC> FOR MENU";
    m.rt.print_text(text, line::end);
    const int first = std::min<int>(static_cast<int>(text.size()), c.columns - 19);
    EXPECT_EQ(m.s().row_text(22).substr(19, first), text.substr(0, first));
    EXPECT_EQ(trimmed_row(m.s(), 23), c.mode == screen_mode::graphics ? text.substr(first) : "");
    EXPECT_EQ(m.s().row(), c.mode == screen_mode::graphics ? 24 : 23);
    EXPECT_EQ(m.s().column(), 1);
  }
}

// Filling the last column must not move on by itself and then again at the line end: 40 characters
// and one line end lead to row 2, not row 3, so no blank row appears between two full lines.
TEST(Printing, ExactlyFullRowThenLineEndAdvancesOneRow) {
  machine m;
  m.rt.set_screen_mode(screen_mode::graphics);
  m.rt.print_text(std::string(40, 'A'), line::end);
  EXPECT_EQ(m.s().row(), 2);
  m.rt.print_text("B", line::end);
  EXPECT_EQ(trimmed_row(m.s(), 2), "B");
}

// The line end on row 25 moves the rows up by one: "TOP" is lost, "SECOND" goes from row 2 to 1
// and "BOTTOM" from 25 to 24. The cursor stays on row 25, now blank.
TEST(Printing, LineEndOnTheBottomRowScrollsUp) {
  for (screen_mode mode : {screen_mode::text, screen_mode::graphics}) {
    machine m;
    m.rt.set_screen_mode(mode);
    m.rt.locate(1, 1);
    m.rt.print_text("TOP", line::end);
    m.rt.print_text("SECOND", line::end);
    m.rt.locate(25, 1);
    m.rt.print_text("BOTTOM", line::end);
    EXPECT_EQ(trimmed_row(m.s(), 1), "SECOND");
    EXPECT_EQ(trimmed_row(m.s(), 24), "BOTTOM");
    EXPECT_EQ(trimmed_row(m.s(), 25), "");
    EXPECT_EQ(m.s().row(), 25);
  }
}

TEST(Printing, GraphicsTextIsOpaqueAndDrawingsCutIt) {
  machine m;
  m.rt.set_screen_mode(screen_mode::graphics);
  m.rt.draw_macro({"C0M0,0C2M7,7"});  // a magenta diagonal under the first cell
  m.rt.locate(1, 1);
  // Even a blank writes its whole 8 by 8 cell, so it wipes the diagonal instead of letting it show
  // through.
  m.rt.print_text(" ", line::stay);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.s().pixel(i, i), 0) << "text cells are opaque";
  m.rt.locate(1, 1);
  m.rt.print_text("A", line::stay);
  EXPECT_EQ(trimmed_row(m.s(), 1), "A");
  // Colour 0 draws like the other colours, here erasing a row of pixels inside the "A". `row_text`
  // then reads '?' for a cell whose pixels no longer form the character printed there.
  m.rt.draw_macro({"C0M0,3M7,3"});
  EXPECT_EQ(m.s().row_text(1)[0], '?') << "a later stroke cuts the letter";
}

// `tab_to(10)` makes the next text start in column 10, hence nine blanks in front. Numbers are
// printed bare, with no blank on either side, so the blank after the 7 comes from " OUT OF 10."
// itself.
TEST(Printing, TabAndNumbers) {
  machine m;
  m.rt.set_screen_mode(screen_mode::graphics);
  m.rt.tab_to(10);
  m.rt.print_text("YOUR SCORE = ", line::stay);
  m.rt.print_number(7, line::stay);
  m.rt.print_text(" OUT OF 10.", line::end);
  m.rt.tab_to(10);
  m.rt.print_number(2.5, line::end);
  EXPECT_EQ(trimmed_row(m.s(), 1), "         YOUR SCORE = 7 OUT OF 10.");
  EXPECT_EQ(trimmed_row(m.s(), 2), "         2.5");
}

// Colours are taken up when something is written: printing uses them for its own cells, and a
// clear spreads the background over the whole screen, down to cell (25, 80). Setting the width to
// the 80 columns already in use must not clear the text.
TEST(Screen, SetColoursAndClear) {
  machine m;
  EXPECT_EQ(m.s().mode(), screen_mode::text);
  EXPECT_EQ(m.s().cell(1, 1).fg, 7);
  EXPECT_EQ(m.s().cell(1, 1).bg, 0);
  m.rt.set_colours(11, 1, 9);
  m.rt.print_text("X", line::stay);
  EXPECT_EQ(m.s().cell(1, 1).fg, 11);
  EXPECT_EQ(m.s().cell(1, 2).bg, 0) << "only later text takes the new colours";
  m.rt.clear_screen();
  EXPECT_EQ(m.s().cell(25, 80).bg, 1);
  EXPECT_EQ(m.s().border(), 9);
  m.rt.locate(5, 5);
  m.rt.print_text("KEEP", line::stay);
  m.rt.set_width(80);
  EXPECT_EQ(m.s().row_text(5).substr(4, 4), "KEEP");

  m.rt.set_screen_mode(screen_mode::graphics);
  // In graphics mode the same call changes the palette instead: the first number becomes entry 0,
  // the background, and the three drawing colours follow the second.
  m.rt.set_colours(1, 7);
  const auto palette = m.s().graphics_palette();
  EXPECT_EQ(palette[0], 1);  // blue
  EXPECT_EQ(palette[1], 3);  // cyan
  EXPECT_EQ(palette[2], 5);  // magenta
  EXPECT_EQ(palette[3], 15);  // white
}

// A clear moves the pen to the middle of the 320 by 200 picture but leaves its colour, scale and
// angle alone, so a drawing that follows a clear still depends on what earlier macros set.
TEST(Screen, ClearPutsCursorHomeAndPenAtCentreKeepingPenState) {
  machine m;
  m.rt.set_screen_mode(screen_mode::graphics);
  m.rt.draw_macro({"C2S8TA45M10,10"});
  m.rt.locate(10, 10);
  m.rt.clear_screen();
  EXPECT_EQ(m.s().row(), 1);
  EXPECT_EQ(m.s().column(), 1);
  const pen& p = m.rt.drawing_pen();
  EXPECT_EQ(p.x, 160);
  EXPECT_EQ(p.y, 100);
  EXPECT_EQ(p.colour, 2);
  EXPECT_EQ(p.scale, 8);
  EXPECT_EQ(p.angle, 45);
  for (std::uint8_t px : m.s().pixels()) ASSERT_EQ(px, 0);
}

// Two backspaces cut "HEX" to "H", "I" makes "HI", and F9 and the left arrow neither enter text
// nor move the cursor, so "!" goes at the end. The prompt gets "? " added, and the cursor is
// hidden again once the line is done.
TEST(InputLine, EchoesEditsAndEndsTheLine) {
  machine m("HEX{BS}{BS}I{F9}{LEFT}!{ENTER}");
  m.rt.locate(3, 6);
  const std::string answer = m.rt.input_line("NAME");
  EXPECT_EQ(answer, "HI!");
  EXPECT_EQ(trimmed_row(m.s(), 3), "     NAME? HI!");
  EXPECT_EQ(m.s().row(), 4);
  EXPECT_EQ(m.s().column(), 1);
  EXPECT_FALSE(m.s().cursor_shown());
}

// The second prompt overwrites only the start of the row, so without clearing the rest, "WRONG
// ANSWER" would still stand behind it and look like the new answer.
TEST(InputLine, ClearsTheRestOfTheRowForAQuestionAskedAgain) {
  machine m("WRONG ANSWER{ENTER}{ENTER}");
  m.rt.locate(23, 6);
  m.rt.input_line("Q");
  m.rt.locate(23, 6);
  EXPECT_EQ(m.rt.input_line("Q"), "");
  EXPECT_EQ(trimmed_row(m.s(), 23), "     Q?");
}

// Esc counts as an answer only while the line is empty, and then needs no Enter. The keys after it
// stay unread for the next call, where an Esc after "A" is dropped and the line goes on to "AB".
TEST(InputLine, EscAsFirstKeyReturnsAtOnceLaterEscIsIgnored) {
  machine m("{ESC}A{ESC}B{ENTER}");
  EXPECT_EQ(m.rt.input_line(""), "\x1b");
  EXPECT_EQ(m.rt.input_line(""), "AB");
}

// Of 300 letters the last 45 are dropped, yet Enter is still accepted on the full line, so a long
// answer cannot get stuck.
TEST(InputLine, HoldsAtMost255Characters) {
  std::string keys(300, 'Q');
  keys += "{ENTER}";
  machine m(keys);
  m.rt.set_screen_mode(screen_mode::graphics);
  EXPECT_EQ(m.rt.input_line(""), std::string(255, 'Q'));
}

// "ABOVE" ends its line on row 24, so the question is asked on row 25. Enter there scrolls both up
// by one, and the cursor remains on row 25.
TEST(InputLine, EnterOnTheBottomRowScrolls) {
  machine m("OK{ENTER}");
  m.rt.locate(24, 1);
  m.rt.print_text("ABOVE", line::end);
  m.rt.input_line("LAST");
  EXPECT_EQ(trimmed_row(m.s(), 23), "ABOVE");
  EXPECT_EQ(trimmed_row(m.s(), 24), "LAST? OK");
  EXPECT_EQ(m.s().row(), 25);
}

TEST(InputLine, BackspaceFollowsAWrappedLine) {
  // 36 columns left after "? " at column 3 of a 40-column row: the 39th character wraps.
  machine m(std::string(39, 'W') + "{BS}{BS}{ENTER}");
  m.rt.set_screen_mode(screen_mode::graphics);
  m.rt.locate(10, 1);
  // "P? " takes columns 1 to 3, so 37 letters fill row 10 and the last two of the 39 land on row
  // 11. The two backspaces must remove those from row 11, leaving it blank and row 10 full.
  EXPECT_EQ(m.rt.input_line("P").size(), 37u);
  EXPECT_EQ(trimmed_row(m.s(), 10), "P? " + std::string(37, 'W'));
  EXPECT_EQ(trimmed_row(m.s(), 11), "");
}

// Text that does not begin with a number gives 0 and is not asked again, so a caller cannot tell
// "abc" from a typed 0.
TEST(InputNumber, ReadsTheNumberTheLineBeginsWith) {
  machine m("2.5{ENTER}abc{ENTER}");
  EXPECT_FLOAT_EQ(m.rt.input_number("SPEED"), 2.5f);
  EXPECT_FLOAT_EQ(m.rt.input_number("SPEED"), 0.0f);
}

// Leading blanks are skipped, then the longest number at the start is taken and the rest ignored:
// "12abc" gives 12 and "1 2" gives 1. A sign or point without digits gives 0.
TEST(TextToNumber, Table) {
  struct c {
    const char* text;
    float value;
  };
  for (const c& t : {c{"7", 7}, c{"  3", 3}, c{"-4", -4}, c{"+2", 2}, c{"2.5", 2.5f}, c{".5", 0.5f},
                     c{"12abc", 12}, c{"abc", 0}, c{"", 0}, c{"-", 0}, c{".", 0}, c{"1 2", 1},
                     c{"007", 7}, c{"3.", 3}}) {
    EXPECT_FLOAT_EQ(text_to_number(t.text), t.value) << t.text;
  }
  // Four hundred nines are far beyond a float's range. The result must be a large finite value,
  // since an infinity would spread through later arithmetic.
  const float huge = text_to_number(std::string(400, '9'));
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_GT(huge, 1e38f);
}

// Blanks go only from the ends of an item, so "MAKE UP" keeps its inner one. Reading past the last
// item gives an empty string rather than an error.
TEST(DataList, ItemsWithBlanksAtTheirEndsDropped) {
  data_list d(" PRODUCE,DIRECT , MAKE UP ,LAST");
  EXPECT_EQ(d.read_data_item(), "PRODUCE");
  EXPECT_EQ(d.read_data_item(), "DIRECT");
  EXPECT_EQ(d.read_data_item(), "MAKE UP");
  EXPECT_EQ(d.read_data_item(), "LAST");
  EXPECT_EQ(d.read_data_item(), "");
}

// Esc, Tab, Backspace and Enter arrive as single control characters, while function, arrow and
// editing keys arrive as extended codes. Polling hands them all over unedited, so here Backspace
// and Enter are keys like the rest.
TEST(Keys, PollReturnsKeysInOrderNotEchoed) {
  machine m("a{ESC}{F9}{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}{DEL}{F10}{TAB}{BS}{ENTER}");
  const std::vector<key_text> expected = {"a",
                                          "\x1b",
                                          keys::extended(67),
                                          keys::extended(72),
                                          keys::extended(80),
                                          keys::extended(75),
                                          keys::extended(77),
                                          keys::extended(71),
                                          keys::extended(79),
                                          keys::extended(83),
                                          keys::extended(68),
                                          "\t",
                                          "\b",
                                          "\r"};
  for (const key_text& k : expected) EXPECT_EQ(m.rt.poll_key(), k);
  EXPECT_EQ(trimmed_row(m.s(), 1), "");
}

TEST(Keys, EmptyPollWaitsALittleForAKeyStillToCome) {
  machine m("{WAIT 0.5}z");
  int empty = 0;
  key_text k;
  while ((k = m.rt.poll_key()).empty()) ++empty;
  EXPECT_EQ(k, "z");
  EXPECT_NEAR(m.rt.now(), 0.5, 1e-9);
  // At least 40 empty polls within 0.5 s means an empty poll waits 12.5 ms at most. Without any
  // wait the virtual clock would stand still and the loop above would never end.
  EXPECT_GE(empty, 40);  // the poll loop ran, a little wait each time
}

// A person at the keyboard, on a virtual clock: they type one key at `typed_at`. Each wait is
// counted, as each is a wake of the process in a real front end.
class typist_frontend final : public frontend {
 public:
  explicit typist_frontend(double typed_at) : typed_at_(typed_at) {}
  int waits = 0;
  double now() override { return t_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen&) override {}
  // The key comes only in a wait that asks to be woken by keys and reaches `typed_at_`; the clock
  // then stops at the key, not at the deadline. Other waits run to their full deadline.
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    ++waits;
    if (wake_on_key && !typed_ && deadline >= typed_at_) {
      t_ = std::max(t_, typed_at_);
      // Marked as typed only if the buffer took it, so a refused key is offered again in a later
      // wait.
      typed_ = keys.push("z");
      return std::nullopt;
    }
    // A wait without end that no key can break would never return, so the run is ended with an
    // error status instead.
    if (!std::isfinite(deadline)) return run_end{"no key comes", 1};
    t_ = std::max(t_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return true; }

 private:
  double typed_at_, t_ = 0;
  bool typed_ = false;
};

// Where a person types, a loop that only polls sleeps until the key, not a poll's length at a
// time; a loop that does anything between its polls (reads the clock, draws, prints, asks for
// chance) polls as before, since what it does may depend on how often it runs.
TEST(Keys, ALoopOfBarePollsSleepsUntilTheKeyWhereAPersonTypes) {
  struct loop_case {
    const char* what;
    std::function<void(services&)> between;
    bool sleeps;
  };
  const loop_case cases[] = {
      {"bare polls", [](services&) {}, true},
      {"the clock read", [](services& rt) { rt.clock_seconds(); }, false},
      {"a draw", [](services& rt) { rt.draw_macro({"BM10,10"}); }, false},
      {"a print", [](services& rt) { rt.print_text("?", line::stay); }, false},
      {"chance", [](services& rt) { rt.random_unit(); }, false},
  };
  for (const loop_case& c : cases) {
    SCOPED_TRACE(c.what);
    typist_frontend f(5);
    services rt(f);
    rt.set_screen_mode(screen_mode::graphics);
    key_text k;
    int empty = 0;
    while ((k = rt.poll_key()).empty()) {
      ++empty;
      c.between(rt);
    }
    EXPECT_EQ(k, "z");
    EXPECT_NEAR(rt.now(), 5, services::poll_wait + 1e-9);
    if (c.sleeps) {
      // Sleeping until the key costs a few wakes at most, where the polling loops below need at
      // least 400 empty polls for the same five seconds. The small allowance covers the polls made
      // before the loop is known to be bare.
      EXPECT_LE(f.waits, 3);
      EXPECT_LE(empty, 2);
    } else {
      EXPECT_GE(empty, 400);  // every poll's length, as before
    }
  }
}

// With the script used up, a poll would come back empty forever. The run ends by exception
// instead, with status 0, as running out of keys is a normal end for a scripted run.
TEST(Keys, UsedUpScriptEndsTheRunWhenAKeyIsWanted) {
  machine m("x");
  EXPECT_EQ(m.rt.poll_key(), "x");
  try {
    m.rt.poll_key();
    FAIL() << "no key can come";
  } catch (const run_ended& e) {
    EXPECT_EQ(e.reason, "keys-exhausted");
    EXPECT_EQ(e.status, 0);
  }
}

// A front end somebody watches, on a virtual clock: every present is kept with its time.
class filmed_frontend final : public frontend {
 public:
  static constexpr double frame = 1.0 / 60;
  struct shown {
    double t;
    std::array<std::uint8_t, screen::width * screen::height> pixels;
  };
  std::vector<shown> presents;

  double now() override { return t_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return frame; }
  // Stores a copy of the pixels, because the screen goes on changing after this returns.
  void present(const screen& s) override { presents.push_back({t_, s.pixels()}); }
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    t_ = std::max(t_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

 private:
  double t_ = 0;
};

// Counts the pixels that are not background.
int lit(const std::array<std::uint8_t, screen::width * screen::height>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }));
}

// The block is six strokes of 7 pixels, one below the other, so a whole hand lights 42 pixels.
// Fewer means a half-drawn picture was shown, and 0 means the gap between erasing and redrawing
// was shown, which a viewer would see as flicker.
TEST(Presenting, EveryPlaceOfAMovingHandIsShownAndNoPictureWithoutIt) {
  // A hand (a filled block) moved along ten places, drawn and erased as the circles of the
  // lessons do: with a hold at each place, and without.
  const std::string hand_moves = "R6D1L6D1R6D1L6D1R6D1L6";
  struct test_case {
    const char* name;
    double hold;
    bool three_texts;
  };
  for (const test_case c : {test_case{"holds of 0.05 s", 0.05, false}, test_case{"no holds", 0, false},
                            test_case{"no holds, three texts", 0, true}}) {
    SCOPED_TRACE(c.name);
    filmed_frontend f;
    services rt(f);
    rt.set_screen_mode(screen_mode::graphics);
    rt.pause_seconds(0.5);
    // Pictures from before the movement, such as the blank screen, are left out of the count.
    const std::size_t before = f.presents.size();
    const double start = f.now();
    for (int place = 0; place < 10; ++place) {
      const std::string at = "M" + std::to_string(100 + place * 2) + ",100";
      // Splitting the drawing over three calls must not let a picture out between them, when the
      // hand is still missing.
      if (c.three_texts) {
        rt.draw_macro({"C0" + at});
        rt.draw_macro({"C3"});
        rt.draw_macro({"X" + hand_moves});
      } else {
        rt.draw_macro({"C0" + at + "C3X" + hand_moves});
      }
      if (c.hold > 0) rt.hold_seconds(c.hold);
      rt.draw_macro({"C0" + at + "X" + hand_moves});
    }
    const double took = f.now() - start;
    rt.pause_seconds(1);
    // The last present is the empty screen after the final erase, brought out by the pause above.
    // It is checked on its own below.
    const std::vector<filmed_frontend::shown> moving(f.presents.begin() + static_cast<std::ptrdiff_t>(before),
                                                      f.presents.end() - 1);
    ASSERT_EQ(moving.size(), 10u) << "each place shown once";
    std::set<int> first_lit_columns;
    for (const auto& p : moving) {
      EXPECT_EQ(lit(p.pixels), 7 * 6) << "a picture without the whole hand at " << p.t;
      const auto first = std::find_if(p.pixels.begin(), p.pixels.end(), [](std::uint8_t v) { return v != 0; });
      // The remainder by the width gives the column of the block's left edge: 100, 102 and so on
      // to 118. Ten different values show that no place was skipped or shown twice.
      first_lit_columns.insert(static_cast<int>((first - p.pixels.begin()) % screen::width));
    }
    EXPECT_EQ(first_lit_columns.size(), 10u) << "ten different places";
    EXPECT_EQ(lit(f.presents.back().pixels), 0);
    // The holds set the pace, and a place without a hold stands one frame.
    const double expect = c.hold > 0 ? 10 * c.hold : 10 * filmed_frontend::frame;
    EXPECT_NEAR(took, expect, 1e-9 + (c.hold > 0 ? 0 : filmed_frontend::frame));
  }
}

// Of the 20 letters 'a' to 't' the buffer keeps the first 16 and refuses the rest; reading one
// makes room for one more. A push must be exactly one key: a byte beyond ASCII or two characters
// are refused, but an extended key is accepted.
TEST(KeyBuffer, BoundedAndAsciiOnly) {
  key_buffer b;
  for (int i = 0; i < 20; ++i) b.push(std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(b.size(), 16u);
  EXPECT_EQ(b.pop(), "a");
  EXPECT_TRUE(b.push("u"));
  key_buffer c;
  EXPECT_FALSE(c.push("\xc3"));
  EXPECT_FALSE(c.push("ab"));
  EXPECT_TRUE(c.push(keys::extended(59)));
}

// Esc must get through even when nobody has read the buffer for a while. It replaces the newest
// key, here 'p', so the 15 older ones keep their order and the size stays at 16. Other keys, Enter
// included, are refused when the buffer is full.
TEST(KeyBuffer, EscIntoAFullBufferTakesTheNewestKeysPlace) {
  struct test_case {
    const char* name;
    std::string before;  // typed into the buffer first, one key a character
    key_text arriving;
    bool taken;
    std::string after;  // the buffer's keys, read out
  };
  const std::string full = "abcdefghijklmnop";
  const std::string esc(1, keys::esc);
  const std::vector<test_case> cases = {
      {"Esc with room", "abc", esc, true, "abc" + esc},
      {"Esc into a full buffer", full, esc, true, full.substr(0, 15) + esc},
      {"a letter into a full buffer", full, "q", false, full},
      {"an extended key into a full buffer", full, keys::extended(keys::f1), false, full},
      {"Esc after Esc into a full buffer", full.substr(0, 15) + esc, esc, true, full.substr(0, 15) + esc},
      {"Enter into a full buffer", full, std::string(1, keys::enter), false, full},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    key_buffer b;
    for (char k : c.before) EXPECT_TRUE(b.push(std::string(1, k)));
    EXPECT_EQ(b.push(c.arriving), c.taken);
    EXPECT_LE(b.size(), key_buffer::capacity);
    std::string read;
    while (!b.empty()) read += b.pop();
    EXPECT_EQ(read, c.after);
  }
}

// A repeat is dropped while a key still waits, even a different one, so a held key cannot pile up
// faster than the program reads. Esc into a full buffer is the exception and takes the newest
// key's place, as with an ordinary push.
TEST(KeyBuffer, AHeldKeysRepeatsJoinOnlyAnEmptyBuffer) {
  struct test_case {
    std::string before;
    key_text repeat;
    std::string after;
  };
  const std::string esc(1, keys::esc), full = "abcdefghijklmnop";
  const key_text left = keys::extended(keys::left);
  for (const test_case& c : {test_case{"", "j", "j"}, test_case{"j", "j", "j"}, test_case{"", left, left},
                             test_case{"x", left, "x"}, test_case{full, esc, full.substr(0, 15) + esc}}) {
    SCOPED_TRACE(c.before + "+" + c.repeat);
    key_buffer b;
    for (char k : c.before) b.push(std::string(1, k));
    b.push_repeat(c.repeat);
    std::string read;
    while (!b.empty()) read += b.pop();
    EXPECT_EQ(read, c.after);
  }
}

// A pause neither reads nor discards keys, and polling for one already waiting takes no time, so
// the clock still reads 2.0 after three polls.
TEST(Keys, TypedAheadKeysWaitThroughPausesInOrder) {
  machine m("abc");
  m.rt.pause_seconds(2);
  EXPECT_EQ(m.rt.poll_key(), "a");
  EXPECT_EQ(m.rt.poll_key(), "b");
  EXPECT_EQ(m.rt.poll_key(), "c");
  EXPECT_NEAR(m.rt.now(), 2.0, 1e-9);
}

// The script is empty, yet none of these waits ends the run, as they do not ask for a key. A
// counting delay takes a millisecond a count, so 2001 takes 2.001 s, and a tone's length is in
// ticks of 1/18.2 s, so 2 ticks take about 0.11 s.
TEST(Time, PausesDelaysTonesAndHoldsTakeTheirTime) {
  machine m;
  m.rt.pause_seconds(2);
  EXPECT_NEAR(m.rt.now(), 2.0, 1e-9);
  m.rt.counting_delay(2001);
  EXPECT_NEAR(m.rt.now(), 4.001, 1e-9);
  m.rt.tone(130, 2);
  EXPECT_NEAR(m.rt.now(), 4.001 + 2 / 18.2, 1e-9);
  const double before = m.rt.now();
  m.rt.hold_seconds(0.05);
  EXPECT_GE(m.rt.now() - before, 0.05 - 1e-9);
  EXPECT_LT(m.rt.now() - before, 0.051);
}

// A front end on a virtual clock that wakes late from every wait, as a busy machine's thread
// does, and keeps what it is given to sound.
class late_waking_frontend final : public frontend {
 public:
  static constexpr double late = 0.03;
  std::vector<std::vector<note>> sounds;

  double now() override { return t_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen&) override {}
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    // Lateness is added to the deadline asked for, so a caller that set each deadline from the
    // current time would fall 0.03 s further behind with each wait.
    t_ = std::max(t_, deadline + late);
    return std::nullopt;
  }
  void sound(std::span<const note> notes) override {
    // The span only views the caller's notes, so they are copied to be compared later.
    sounds.emplace_back(notes.begin(), notes.end());
  }
  bool live_keyboard() const override { return false; }

 private:
  double t_ = 0;
};

TEST(Sound, TonesInARowReachTheSpeakerAtOnceAndKeepTheirPaceWhenWakingLate) {
  late_waking_frontend front;
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(file);
  trace_sink sink(file);
  services rt(front, &sink);
  const std::vector<tone_step> sweep = {{130, 2}, {125, 2}, {120, 2}, {115, 4}};
  rt.tones(sweep);
  // Lines still held by the sink must reach the file before it is rewound and read.
  sink.flush();
  std::rewind(file);
  std::string all;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) all.append(buf, n);
  std::fclose(file);
  std::istringstream in(all);
  const std::vector<testing::trace_line> lines = testing::parse_trace(in);

  ASSERT_EQ(front.sounds.size(), 1u) << "handed over one by one";
  ASSERT_EQ(front.sounds[0].size(), sweep.size());
  ASSERT_EQ(lines.size(), sweep.size());
  // Each tone is traced when the one before has ended on the speaker, plus this wakeup's
  // lateness only: being late does not add up.
  double ends = 0;
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(front.sounds[0][i].hz, sweep[i].hz);
    EXPECT_NEAR(front.sounds[0][i].seconds, sweep[i].ticks / 18.2, 1e-12);
    EXPECT_EQ(lines[i].event, "tone");
    EXPECT_EQ(lines[i].args, std::to_string(sweep[i].hz) + " " + number_text(sweep[i].ticks));
    // With late wakes the tones are traced at about 0, 0.140, 0.250 and 0.360 s. If lateness added
    // up, the fourth would come at 0.420 s instead. The tolerance allows for trace times rounded
    // to a millisecond.
    EXPECT_NEAR(lines[i].t, i == 0 ? 0 : ends + late_waking_frontend::late, 0.0006);  // ms
    ends += sweep[i].ticks / 18.2;
  }
  EXPECT_NEAR(rt.now(), ends + late_waking_frontend::late, 1e-9);
}

// The hold ends at 86400.04 s, which the clock shows as 0.04. A hold that compared clock readings
// would wait for a value the clock never reaches, so it must measure by time that does not wrap.
TEST(Time, ClockWrapsAtMidnightAndAHoldStillEnds) {
  machine m("", parse_clock("23:59:59.99"));
  EXPECT_NEAR(m.rt.clock_seconds(), 86399.99, 1e-6);
  m.rt.hold_seconds(0.05);
  EXPECT_NEAR(m.rt.clock_seconds(), 0.04, 1e-6);
}

// The virtual clock does not move between the 200 seedings, so the clock alone would give one
// sequence over and over. A few equal first values are allowed, as they can happen by chance.
TEST(Random, EverySeedingGivesANewSequenceAlsoAtTheSameClock) {
  machine m;
  std::set<float> firsts;
  for (int i = 0; i < 200; ++i) {
    m.rt.seed_random_from_clock();
    firsts.insert(m.rt.random_unit());
  }
  EXPECT_GT(firsts.size(), 190u);
  for (int i = 0; i < 100000; ++i) {
    const float u = m.rt.random_unit();
    ASSERT_GE(u, 0.0f);
    // 1 itself must not occur: a pick such as `random_unit() * 7` cut to a whole number would then
    // give 7, one past the last choice.
    ASSERT_LT(u, 1.0f);
  }
}

// Seeding before each draw tests the first value after a seed, which is where a weak seeding would
// favour some picks. Each of the 7 counts should be near 10000 with a spread of about 93, so 600
// leaves ample room for chance.
TEST(Random, UniformEnoughForPicks) {
  machine m;
  int counts[7] = {};
  for (int i = 0; i < 70000; ++i) {
    m.rt.seed_random_from_clock();
    ++counts[static_cast<int>(m.rt.random_unit() * 7)];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);
}

// Seeding may depend on the starting clock and the calls made so far, but on nothing outside the
// run, so a scripted run can be repeated exactly.
TEST(Random, SameClockSameRun) {
  machine a, b;
  a.rt.seed_random_from_clock();
  b.rt.seed_random_from_clock();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.rt.random_unit(), b.rt.random_unit());
}

// Handing over leaves the running program by exception, so code after the call does not run. The
// name arrives just as given, in lower case here.
TEST(HandOver, ThrowsTheNameForTheSuite) {
  machine m;
  try {
    m.rt.hand_over("curtain1");
    FAIL();
  } catch (const hand_over_request& h) {
    EXPECT_EQ(h.name, "curtain1");
  }
}

}  // namespace
}  // namespace kolvari
