/*
 * Draws a head, a torso, circle paths and scripted signs on a bench and compares what comes out
 * with expected values. Each drawing test makes a bench_services, calls graphics() on it and
 * passes its rt to the code being tested. The head and torso tests look at pixels and the pen; the
 * path and player tests mostly compare recorded draw texts, quotes included. graphics() itself
 * records one "S14", so the tests drop or count that first. The last test draws nothing and
 * compares messages.
 */
#include "lesson/figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/lesson/lesson_harness.h"

namespace kolvari {
namespace {

using testing::bench_services;
using testing::trace_line;

// The bounds start inside out, so the first lit pixel replaces all four through min and max. With
// no lit pixel the box stays {999, 999, -1, -1}.
struct box {
  int x0 = 999, y0 = 999, x1 = -1, y1 = -1;
  bool operator==(const box&) const = default;
};

box lit_box(const screen& s) {
  box b;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (s.pixel(x, y) == 3)
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  return b;
}

// Counts a pixel of any colour but 0, where lit_box looks for colour 3 alone, so a count of zero
// means the whole screen is background.
int lit_count(const screen& s) {
  int n = 0;
  for (std::uint8_t p : s.pixels()) n += p != 0;
  return n;
}

// Every pixel of a run of one row or one column is lit.
struct run_of_pixels {
  const char* what;
  int x0, y0, x1, y1;
};

// Both ends of a run are inclusive and must be given in rising order: with x0 > x1 or y0 > y1 the
// loops run no times and nothing is checked.
void expect_lit(const screen& s, const std::vector<run_of_pixels>& runs) {
  for (const run_of_pixels& r : runs)
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        EXPECT_EQ(s.pixel(x, y), 3) << r.what << " at " << x << "," << y;
}

// The expected places follow from the head's start point 185,100. At scale 16 each lies a multiple
// of 4 pixels away from it: the crown's row 52 is 48 above, the left side's column 157 is 28 to
// the left.
TEST(Figure, HeadFromItsStartPointAtScaleSixteen) {
  bench_services b;
  b.graphics();
  std::string head;
  draw_head(b.rt, head_form::curtain, head);
  const screen& s = b.shown();
  EXPECT_EQ(lit_box(s), (box{157, 52, 201, 100}));
  expect_lit(s, {{"mouth", 177, 92, 185, 92},
                 {"nose", 181, 76, 181, 88},
                 {"left eyebrow", 169, 72, 177, 72},
                 {"right eyebrow", 185, 72, 193, 72},
                 {"chin", 173, 100, 185, 100},
                 {"left side", 157, 64, 157, 84},
                 {"right side", 201, 64, 201, 84},
                 {"crown", 169, 52, 189, 52}});
  // Between mouth and nose the face is open: the blank move does not draw.
  EXPECT_EQ(s.pixel(181, 90), 0);
  EXPECT_EQ(s.pixel(177, 96), 0);
  const pen& p = b.rt.drawing_pen();
  EXPECT_DOUBLE_EQ(p.x, 193);
  EXPECT_DOUBLE_EQ(p.y, 72);
  EXPECT_EQ(p.colour, 3);
  EXPECT_EQ(p.scale, 16);
}

// The opening texts leave the pen in different places, yet the torso must land on the same pixels,
// so its string has to hold an absolute move of its own. They use colour 0 and light nothing.
TEST(Figure, TorsoAnchoredWhereverThePenWas) {
  for (const char* before : {"", "C0M120,220", "C0M300,10"}) {
    SCOPED_TRACE(before);
    bench_services b;
    b.graphics();
    b.rt.draw_macro({before});
    std::string torso = figure_text::TORSO;
    b.rt.draw_macro({"C3X", torso});
    const screen& s = b.shown();
    expect_lit(s, {{"left side", 140, 114, 140, 150},
                   {"right side", 221, 114, 221, 150},
                   {"left shoulder line", 150, 105, 162, 105},
                   {"right shoulder line", 199, 105, 211, 105},
                   {"left side of the neck", 167, 93, 167, 100},
                   {"right side of the neck", 194, 93, 194, 100}});
    const box bx = lit_box(s);
    EXPECT_EQ(bx.x0, 140);
    EXPECT_EQ(bx.x1, 221);
    EXPECT_EQ(bx.y1, 150);
    // The top edge may fall on row 91 or 92; the other three edges must match exactly.
    EXPECT_GE(bx.y0, 91);
    EXPECT_LE(bx.y0, 92);
    const pen& p = b.rt.drawing_pen();
    EXPECT_DOUBLE_EQ(p.x, 221);
    EXPECT_DOUBLE_EQ(p.y, 150);
    EXPECT_EQ(p.colour, 3);
    // The bench starts at 14 and this test sets no scale, so the 18 comes from the torso string
    // and stays in force for the next draw.
    EXPECT_EQ(p.scale, 18);
  }
}

// The forms differ in how the head is split into texts. Curtain and traits send the position first
// and the head second; moods sends one text that ends by putting the scale back to 14. Whole
// screens are compared with a reference in the curtain form.
TEST(Figure, HeadFormsDrawTheSamePixels) {
  struct form_case {
    const char* name;
    head_form form;
    std::vector<std::string> draws;
    int scale_after;
  };
  const std::string head = std::string("\"") + figure_text::HEAD + "\"";
  const std::string moods = std::string("\"C0M185,100C3S16") + figure_text::HEAD + "S14\"";
  const std::vector<form_case> cases = {
      {"curtain", head_form::curtain, {"\"C0M185,100C3S16\"", head}, 16},
      {"traits", head_form::traits, {"\"C0M185,100C3S16\"", head}, 16},
      {"moods", head_form::moods, {moods}, 14},
  };
  bench_services reference;
  reference.graphics();
  std::string h;
  draw_head(reference.rt, head_form::curtain, h);
  for (const form_case& c : cases) {
    SCOPED_TRACE(c.name);
    bench_services b;
    b.graphics();
    // Filled beforehand to show that draw_head replaces the variable and does not add to it.
    std::string variable = "left over from another sign";
    draw_head(b.rt, c.form, variable);
    EXPECT_EQ(variable, figure_text::HEAD);
    std::vector<std::string> draws = b.draws();
    draws.erase(draws.begin());  // the bench's "S14"
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(b.shown().pixels(), reference.shown().pixels());
    EXPECT_EQ(b.rt.drawing_pen().scale, c.scale_after);
  }
  bench_services none;
  none.graphics();
  std::string variable;
  draw_head(none.rt, head_form::none, variable);
  EXPECT_EQ(none.draws().size(), 1u);
  EXPECT_EQ(lit_count(none.shown()), 0);
}

// ---- circle_path -----------------------------------------------------------------------

struct point {
  int x, y;
  bool operator==(const point&) const = default;
};
std::ostream& operator<<(std::ostream& o, const point& p) {
  return o << "(" << p.x << "," << p.y << ")";
}

// The points of the "C0M=x,=y" texts that show the shape (those followed by colour 3).
std::vector<point> shown_points(const std::vector<std::string>& draws) {
  static const std::regex move(R"re("C0M(\d+),(\d+)(C3)?.*)re");
  std::vector<point> out;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(draws[i], m, move)) continue;
    // A show is spelled in two ways: with C3 in the same text, as in "C0M155,140C3U3R3", or with
    // "C3" alone as the next text. The erase, "C0M155,140U3R3", has neither and is left out, so
    // each show gives one point.
    const bool show = m[3].matched || (i + 1 < draws.size() && draws[i + 1] == "\"C3\"");
    if (show) out.push_back({std::stoi(m[1]), std::stoi(m[2])});
  }
  return out;
}

// The path goes round 150,140, along the lower half from right to left and back along the upper
// half. With radius 10 and steps of 5, x = 155 gives sqrt(100 - 25) = 8.66, so y is 149 below and
// 131 above. The two end points belong to both halves and appear twice.
TEST(CirclePath, CurtainTwoShowsTenPointsThreeTextsEach) {
  bench_services b;
  b.graphics();
  const std::string shape = "U2R2D2";
  circle_path(b.rt, {10, 5, 0, true}, shape);
  std::vector<std::string> draws = b.draws();
  draws.erase(draws.begin());
  const std::vector<point> expected = {{160, 140}, {155, 149}, {150, 150}, {145, 149}, {140, 140},
                                       {140, 140}, {145, 131}, {150, 130}, {155, 131}, {160, 140}};
  EXPECT_EQ(shown_points(draws), expected);
  // Three texts show the shape and two erase it, five for each of ten points, and one closing text
  // makes 51.
  ASSERT_EQ(draws.size(), 10u * 5 + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string at =
        "\"C0M" + std::to_string(expected[i].x) + "," + std::to_string(expected[i].y) + "\"";
    const std::vector<std::string> frame(draws.begin() + static_cast<long>(5 * i),
                                         draws.begin() + static_cast<long>(5 * i + 5));
    EXPECT_EQ(frame, (std::vector<std::string>{at, "\"C3\"", "\"U2R2D2\"", at, "\"U2R2D2\""})) << i;
  }
  // The closing text goes back to the centre and has no C, so it runs in the colour 0 left by the
  // last erase.
  EXPECT_EQ(draws.back(), "\"M150,140  U2R2D2\"");
  EXPECT_EQ(b.rt.drawing_pen().colour, 0);
  EXPECT_EQ(lit_count(b.shown()), 0);  // every frame was erased
}

// Radius 5 in steps of 1 gives 11 points in each half, 22 in all. Here the show and the erase are
// one text each, with a hold between them.
TEST(CirclePath, HeartsShowsTwentyTwoPointsEachHeld) {
  struct clock_case {
    const char* what;
    double clock;
  };
  // The clock counts seconds of the day: 86399.99 is 0.01 s short of midnight, so the first hold
  // of 0.05 s already runs over the change of day.
  for (const clock_case c :
       {clock_case{"midday", 43200}, clock_case{"across midnight", 86399.99}}) {
    SCOPED_TRACE(c.what);
    bench_services b("", c.clock);
    b.graphics();
    b.rt.draw_macro({"S10"});
    const std::string shape = "U3R3";
    circle_path(b.rt, {5, 1, 0.05, false}, shape);
    const std::vector<trace_line> trace = b.trace();
    std::vector<std::string> draws = b.draws();
    draws.erase(draws.begin(), draws.begin() + 2);
    std::vector<point> expected;
    for (int x = 5; x >= -5; --x)
      expected.push_back({150 + x, static_cast<int>(std::lround(140 + std::sqrt(25.0 - x * x)))});
    for (int x = -5; x <= 5; ++x)
      expected.push_back({150 + x, static_cast<int>(std::lround(140 - std::sqrt(25.0 - x * x)))});
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(shown_points(draws), expected);
    ASSERT_EQ(draws.size(), 22u * 2 + 1);
    EXPECT_EQ(draws[0], "\"C0M155,140C3U3R3\"");
    EXPECT_EQ(draws[1], "\"C0M155,140U3R3\"");
    EXPECT_EQ(draws.back(), "\"M150,140U3R3\"");
    // Each show is held 0.05 s before its erase, also when the clock passes midnight.
    int holds = 0;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
      if (trace[i].event != "hold") continue;
      ++holds;
      EXPECT_EQ(trace[i].args, "0.05");
      EXPECT_EQ(trace[i + 1].event, "draw");
      // The times are simply subtracted, so t has to run on past midnight and not start again at
      // 0.
      EXPECT_NEAR(trace[i + 1].t - trace[i].t, 0.05, 0.0011);
    }
    EXPECT_EQ(holds, 22);
    EXPECT_EQ(lit_count(b.shown()), 0);
  }
}

// ---- The script player -----------------------------------------------------------------

std::vector<std::string> marks_drawn(bench_services& b) {
  // "C0M1,1" has 8 characters with its quotes; without the 4 in front and the closing quote, 1,1
  // is left.
  std::vector<std::string> out;
  for (const std::string& d : b.draws())
    if (d.rfind("\"C0M", 0) == 0) out.push_back(d.substr(4, d.size() - 5));
  return out;
}

// repeat(first, last, passes) counts steps from 1, and the run already made is the first pass:
// repeat(1, 2, 2) goes back once, and one pass goes back not at all.
TEST(ScriptPlayer, RepeatsRunTheirStepsPassesTimes) {
  struct repeat_case {
    const char* what;
    std::vector<step> steps;
    std::vector<std::string> marks;
  };
  // An inner repeat starts its count afresh in each outer pass. In the nested case steps 1 to 3
  // give 1,1 2,2 2,2, and repeat(1, 3, 2) runs them once more, inner repeat included, for six
  // marks.
  const std::vector<repeat_case> cases = {
      {"two passes",
       {draw("C0M1,1"), draw("C0M2,2"), repeat(1, 2, 2), draw("C0M3,3")},
       {"1,1", "2,2", "1,1", "2,2", "3,3"}},
      {"three passes of one step",
       {draw("C0M1,1"), draw("C0M2,2"), repeat(2, 2, 3)},
       {"1,1", "2,2", "2,2", "2,2"}},
      {"one pass", {draw("C0M1,1"), repeat(1, 1, 1)}, {"1,1"}},
      {"nested",
       {draw("C0M1,1"), draw("C0M2,2"), repeat(2, 2, 2), repeat(1, 3, 2)},
       {"1,1", "2,2", "2,2", "1,1", "2,2", "2,2"}},
      {"twice in a row",
       {draw("C0M1,1"), repeat(1, 1, 2), draw("C0M2,2"), repeat(1, 3, 2)},
       {"1,1", "1,1", "2,2", "1,1", "1,1", "2,2"}},
      {"a row that closes no earlier steps is passed by",
       {draw("C0M1,1"), repeat(2, 4, 2), draw("C0M2,2")},
       {"1,1", "2,2"}},
  };
  for (const repeat_case& c : cases) {
    SCOPED_TRACE(c.what);
    bench_services b;
    b.graphics();
    script_player player(b.rt, head_form::curtain, {});
    player.run({"TEST", {}, c.steps});
    EXPECT_EQ(marks_drawn(b), c.marks);
  }
}

// One player runs both signs because its shapes outlast a run: the R1 that FIRST gives HAND_B is
// what SECOND finds there. A shape named in a set step waits for that step; the others in the
// table are assigned before step 1.
TEST(ScriptPlayer, ShapesAreAssignedBeforeTheStepsOrAtTheirSetStep) {
  bench_services b;
  b.graphics();
  script_player player(b.rt, head_form::curtain, {});
  player.run({"FIRST", {{HAND_B, {"R1"}}}, {draw("C0M9,9X", HAND_B)}});
  player.run({"SECOND",
              {{HAND_A, {"U1"}}, {HAND_B, {"D2"}}, {HAND_C, {HAND_A, "  ", HAND_B}}},
              {draw("C0M9,9X", HAND_C), draw("C0M9,9X", HAND_B), set({HAND_B}),
               draw("C0M9,9X", HAND_B), draw(HAND_A), draw("X", TORSO, "S10")}});
  std::vector<std::string> draws = b.draws();
  draws.erase(draws.begin(), draws.begin() + 2);
  // In a recorded text the shape's own text stands in place of the X, so these strings show which
  // value was in force at each draw.
  EXPECT_EQ(draws,
            (std::vector<std::string>{
                "\"C0M9,9U1  R1\"",  // HAND_C joined before the steps, with HAND_B as it was
                "\"C0M9,9R1\"",      // HAND_B keeps its old value until its set step
                "\"C0M9,9D2\"", "\"U1\"", std::string("\"") + figure_text::TORSO + "S10\""}));
  EXPECT_EQ(player.shape[HAND_B], "D2");
  EXPECT_EQ(player.shape[HAND_C], "U1  R1");
}

TEST(ScriptPlayer, CircleMovesItsShapeThroughTheCircleVariable) {
  bench_services b;
  b.graphics();
  script_player player(b.rt, head_form::none, {10, 5, 0, true});
  player.run({"ROUND", {{HAND_B, {"R4"}}}, {circle(HAND_B)}});
  EXPECT_EQ(player.shape[CIRCLE_SHAPE], "R4");
  const std::vector<std::string> draws = b.draws();
  // One text from graphics() and 51 from the path, which is ten points of five texts and the
  // closing one.
  EXPECT_EQ(draws.size(), 1u + 51);
  EXPECT_EQ(draws.back(), "\"M150,140  R4\"");
}

TEST(ScriptPlayer, HoldsAndHeadSteps) {
  bench_services b;
  b.graphics();
  script_player player(b.rt, head_form::moods, {});
  player.run({"HELD", {}, {head(), pause(2), pause(1)}});
  std::vector<std::string> events;
  for (const trace_line& l : b.trace())
    if (l.event == "pause" || l.event == "draw") events.push_back(l.event + " " + l.args);
  EXPECT_EQ(events,
            (std::vector<std::string>{
                "draw \"S14\"", std::string("draw \"C0M185,100C3S16") + figure_text::HEAD + "S14\"",
                "pause 2", "pause 1"}));
}

// The whole list is compared, so a faulty case must give its one message and nothing more. Steps
// are numbered from 1; a problem in the shape table names no step.
TEST(ScriptProblems, FindsWhatWouldDrawTheWrongHand) {
  struct problem_case {
    const char* what;
    sign_script sign;
    std::vector<std::string> problems;
  };
  // A shape with a set step counts as unassigned until that step. So the join case fails: HAND_B
  // is joined before step 1, while HAND_A still waits. In the sound script HAND_D is set at step
  // 6, ahead of the draw and the circle that use it.
  const std::vector<problem_case> cases = {
      {"a sound script",
       {"GOOD",
        {{HAND_A, {"U1"}}, {HAND_B, {"D1"}}, {HAND_C, {HAND_A, HAND_B}}, {HAND_D, {"L1"}}},
        {head(), draw("X", TORSO), draw("C0M1,1C3X", HAND_C, "C0M2,2  X", HAND_A), pause(1),
         repeat(3, 4, 2), set({HAND_D}), draw(HAND_D), circle(HAND_D)}},
       {}},
      {"a repeat of later steps",
       {"LATE", {}, {draw("S10"), repeat(2, 3, 2), draw("S10")}},
       {"LATE step 2: the repeat does not close a run of earlier steps"}},
      {"a repeat of no passes",
       {"NONE", {}, {draw("S10"), repeat(1, 1, 0)}},
       {"NONE step 2: a repeat of no passes"}},
      {"a shape never assigned",
       {"UNSET", {{HAND_A, {"U1"}}}, {draw("C0M1,1C3X", HAND_B)}},
       {"UNSET step 1: HAND_B is not assigned yet"}},
      {"drawn before its set step",
       {"EARLY", {{HAND_A, {"U1"}}}, {draw("C0M1,1C3X", HAND_A), set({HAND_A})}},
       {"EARLY step 1: HAND_A is not assigned yet"}},
      {"a join of a shape set later",
       {"JOIN", {{HAND_A, {"U1"}}, {HAND_B, {HAND_A}}}, {set({HAND_A}), draw("X", HAND_B)}},
       {"JOIN: HAND_B: HAND_A is not assigned yet"}},
      {"a shape that follows no X",
       {"NOX", {{HAND_A, {"U1"}}}, {draw("C0M1,1C3", HAND_A)}},
       {"NOX step 1: HAND_A does not follow an X"}},
      {"a set step naming a shape not in the table",
       {"SET", {}, {set({HAND_E})}},
       {"SET step 1: HAND_E is not in the shape table"}},
      {"a shape listed twice",
       {"TWICE", {{HAND_A, {"U1"}}, {HAND_A, {"U2"}}}, {draw("X", HAND_A)}},
       {"TWICE: HAND_A is in the shape table twice"}},
      {"a pause of no time", {"ZERO", {}, {pause(0)}}, {"ZERO step 1: a pause of no time"}},
  };
  for (const problem_case& c : cases) EXPECT_EQ(script_problems(c.sign), c.problems) << c.what;
}

}  // namespace
}  // namespace kolvari
