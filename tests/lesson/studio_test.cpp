/*
 * Checks the studio's model of a lesson against what the lesson engine draws. Lessons are opened
 * from built-in descriptions or file text, or made from nothing, then edited through signs, poses
 * and hands, written with file_text and read back with read_lesson_file. holds_of plays one sign
 * on fresh services and returns the screen at each hold, so most comparisons are of pixels.
 * Smaller tests cover strokes, mirrored hand text and the legend, and one runs the program itself
 * as a child process.
 */
#include "lesson/studio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lesson/lesson_file.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/traits/traits.h"
#include "frontends/headless/png.h"
#include "runtime/pixels.h"
#include "tests/lesson/lesson_harness.h"
#include "tests/support/env.h"
#include "tests/support/process.h"

namespace kolvari {
namespace studio_tests {

std::vector<const lesson_description*> six_lessons() {
  return {&curtain1_lesson(), &curtain2_lesson(), &curtain3_lesson(),
          &traits_lesson(),   &moods_lesson(),    &hearts_lesson()};
}

// `k` counts from 1, so sign `k` is signs[k - 1]. Each call builds its own services, so no pen,
// colour or screen state passes from one sign to the next.
std::vector<screen> holds_of(const lesson_description& lesson, int k) {
  testing::bench_services b;
  return sign_holds(b.rt, lesson, k);
}

bool same_sign_steps(const sign_script& a, const sign_script& b) {
  if (a.steps.size() != b.steps.size()) return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i)
    if (lesson_step_text(a.steps[i]) != lesson_step_text(b.steps[i])) return false;
  return true;
}

// Pixels lit in `a` that are not the same in `b`.
int lit_but_not_kept(const screen& a, const screen& b, int background) {
  // Counts one way only. With background 0, a pixel that is 3 in `a` and 0 in `b` counts, but one
  // that is 0 in `a` and 3 in `b` does not, so `b` may light more than `a`.
  int n = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (a.pixel(x, y) != background && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// Saves each lesson untouched and compares it twice: as data with same_lesson, and as screens,
// pixel for pixel, at each hold.
TEST(StudioRoundTrip, EverySignOfTheSixLessonsOpensAndSavedUnchangedDrawsTheSame) {
  int signs = 0, as_poses = 0;
  std::string not_as_poses;
  for (const lesson_description* built_in : six_lessons()) {
    const studio_lesson opened = studio_lesson::from(*built_in);
    ASSERT_EQ(opened.signs.size(), built_in->signs.size());
    const std::string text = opened.file_text();
    const auto saved = read_lesson_file(text);
    // The message after << is evaluated only when the assertion fails, so front() is not called on
    // an empty list of faults.
    ASSERT_TRUE(saved->faults.empty())
        << built_in->name << ": " << fault_line("saved", saved->faults.front()) << "\n"
        << text;
    EXPECT_TRUE(same_lesson(*built_in, saved->lesson)) << built_in->name << "\n" << text;
    for (int k = 1; k <= built_in->word_count; ++k) {
      const studio_sign& sign = opened.signs[static_cast<std::size_t>(k - 1)];
      const std::string which = std::string(built_in->name) + " " + sign.word;
      ++signs;
      if (sign.as_poses)
        ++as_poses;
      else
        not_as_poses += "\n  " + which + ": " + sign.why;
      const auto before = holds_of(*built_in, k), after = holds_of(saved->lesson, k);
      ASSERT_FALSE(before.empty()) << which;
      ASSERT_EQ(before.size(), after.size()) << which;
      for (std::size_t h = 0; h < before.size(); ++h)
        EXPECT_EQ(before[h].pixels(), after[h].pixels()) << which << " hold " << h + 1;
    }
  }
  // 45 is the number of signs in the six lessons together, so a sign added or lost shows here. At
  // most five may open as steps, and their reasons are printed.
  EXPECT_EQ(signs, 45);
  EXPECT_GE(as_poses, 40) << "signs that open as steps:" << not_as_poses;
  std::printf("%d of %d signs open as poses; as steps:%s\n", as_poses, signs, not_as_poses.c_str());
}

// Steps that are no poses are kept as they came, and so is every hand not edited; an edited
// hand is written tidy. A damaged file opens nothing and says why.
// The poses read are what the suite showed: written in the studio's own steps, every sign
// shows at each hold every pixel it showed before, and the same number of holds.
TEST(StudioRoundTrip, PosesWrittenInTheStudiosStepsShowWhatTheSignShowed) {
  for (const lesson_description* built_in : six_lessons()) {
    studio_lesson opened = studio_lesson::from(*built_in);
    // Marks each sign as changed, so that a sign read as poses is written from those poses and not
    // from the steps it came with.
    for (studio_sign& s : opened.signs) s.rewritten = true;
    const auto saved = read_lesson_file(opened.file_text());
    ASSERT_TRUE(saved->faults.empty())
        << built_in->name << ": " << fault_line("saved", saved->faults.front()) << "\n"
        << opened.file_text();
    for (int k = 1; k <= built_in->word_count; ++k) {
      const studio_sign& sign = opened.signs[static_cast<std::size_t>(k - 1)];
      if (!sign.as_poses) continue;
      const std::string which = std::string(built_in->name) + " " + sign.word;
      const auto before = holds_of(*built_in, k), after = holds_of(saved->lesson, k);
      ASSERT_EQ(before.size(), after.size()) << which;
      for (std::size_t h = 0; h < before.size(); ++h)
        EXPECT_EQ(lit_but_not_kept(before[h], after[h], 0), 0) << which << " hold " << h + 1;
    }
  }
}

// WAVE draws a line with no hand named, so it cannot open as poses. FLAT draws two hands, holds
// them, and draws them again in colour 0, which makes one pose.
TEST(StudioOpen, WhatIsNoPoseIsKeptAsItCameAndADamagedFileOpensNothing) {
  const std::string file = R"(format = 1
name = "ODD"
legend_lines = [{ row = 1, column = 1, text = "1=WAVE:2=FLAT" }]

[[signs]]
word = "WAVE"
HAND_A = "  u4 r2  d4 "
steps = ['head', 'draw "C3M100,100U10"', 'draw "C0M130,140C3X" HAND_A', 'pause 1']

[[signs]]
word = "FLAT"
HAND_A = "  u4 r2  d4 "
HAND_B = "U6 R6 D6"
steps = ['head', 'draw "C0M130,140C3X" HAND_A "C0M170,140C3X" HAND_B', 'pause 2',
         'draw "C0M130,140X" HAND_A "M170,140X" HAND_B']
)";
  std::vector<lesson_fault> faults;
  auto opened = studio_lesson::read(file, &faults);
  ASSERT_TRUE(opened) << fault_line("odd", faults.front());
  const studio_sign& wave = opened->signs[0];
  EXPECT_FALSE(wave.as_poses);
  EXPECT_NE(wave.why.find("draws by itself"), std::string::npos) << wave.why;
  const std::vector<std::string> kept = {"head", "draw \"C3M100,100U10\"",
                                         "draw \"C0M130,140C3X\" HAND_A", "pause 1"};
  EXPECT_EQ(wave.step_texts(), kept);
  studio_sign& flat = opened->signs[1];
  ASSERT_TRUE(flat.as_poses) << flat.why;
  ASSERT_EQ(flat.poses.size(), 1u);
  // The places come from the M moves and the hold from pause 2. The draws set no turn or scale
  // themselves, and the reader is expected to give 0 and 16. The second draw adds no pose.
  const studio_pose want{{{"HAND_A", 130, 140, 0, 16}, {"HAND_B", 170, 140, 0, 16}}, 2};
  EXPECT_EQ(flat.poses[0], want);

  // HAND_B alone is edited, so it alone loses its spaces and small letters: "u6 r 6d6" becomes
  // "U6R6D6". HAND_A keeps its uneven spacing and WAVE its steps.
  flat.edit_hand("HAND_B", "u6 r 6d6");
  const std::string saved = opened->file_text();
  EXPECT_NE(saved.find("HAND_A = \"  u4 r2  d4 \"\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("HAND_B = \"U6R6D6\"\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("'draw \"C3M100,100U10\"',"), std::string::npos) << saved;
  const auto again = read_lesson_file(saved);
  EXPECT_TRUE(again->faults.empty()) << saved;

  for (const std::string& damaged :
       {std::string("format = 1\nname = \"ODD\"\n[[signs]]\nword = 3\n"), std::string("\x01\xff"),
        file.substr(0, file.size() / 2), std::string(lesson_file_limits::most_bytes + 1, '#')}) {
    std::vector<lesson_fault> why;
    EXPECT_FALSE(studio_lesson::read(damaged, &why));
    EXPECT_FALSE(why.empty());
  }
}

// A sign read from one lesson lives on in another after the first is gone.
TEST(StudioOpen, ASignOutlivesTheLessonItWasReadFrom) {
  studio_lesson mine;
  mine.name = "MINE";
  {
    // `curtain1` is destroyed at the end of this block, so the signs copied into `mine` must still
    // be usable without it.
    const studio_lesson curtain1 = studio_lesson::from(curtain1_lesson());
    mine.signs.push_back(curtain1.signs[2]);
    mine.signs.push_back(curtain1.signs[0]);
  }
  mine.signs[1].poses[0].hold = 2;  // changed: written in the studio's steps
  const auto read = read_lesson_file(mine.file_text());
  ASSERT_TRUE(read->faults.empty()) << fault_line("mine", read->faults.front()) << mine.file_text();
  EXPECT_TRUE(same_sign_steps(read->lesson.signs[0], curtain1_lesson().signs[2]));
  const auto holds = holds_of(read->lesson, 2);
  ASSERT_EQ(holds.size(), holds_of(curtain1_lesson(), 1).size());
}

// Joins that loop or double at every step are followed no deeper, and no longer, than a
// sign may draw: opening such a description ends, and says what it cannot show.
TEST(StudioOpen, HandsJoinedInALoopOrADoublingChainOpenInBoundedTime) {
  lesson_description l = curtain1_lesson();
  // HAND_A is made of HAND_B and HAND_B of HAND_A, so following the joins would never end. The
  // hand's text must come out empty.
  sign_script looped{
      "LOOP", {{HAND_A, {HAND_B}}, {HAND_B, {HAND_A}}}, {draw("C0M150,140C3X", HAND_A), pause(1)}};
  const std::string base(200, 'U');  // doubled eleven times: 409,600 characters
  sign_script doubled{
      "DOUBLE", {{HAND_A, {base.c_str()}}}, {draw("C0M150,140C3X", HAND_L), pause(1)}};
  // HAND_B is HAND_A twice, HAND_C is HAND_B twice, and so on to HAND_L: 200 * 2^11 = 409,600.
  // This needs the hand names to stand in order in the enumeration.
  for (int n = HAND_B; n <= HAND_L; ++n)
    doubled.shapes.push_back({static_cast<shape_name>(n),
                              {static_cast<shape_name>(n - 1), static_cast<shape_name>(n - 1)}});
  l.signs = {looped, doubled};
  const studio_lesson opened = studio_lesson::from(l);
  ASSERT_EQ(opened.signs.size(), 2u);
  EXPECT_TRUE(opened.signs[0].hand_text("HAND_A").empty());
  const std::size_t longest = opened.signs[1].hand_text("HAND_L").size();
  // The text may pass the limit by one doubling at most: a text within the limit, joined to
  // itself, is no longer than twice the limit.
  EXPECT_GT(longest, static_cast<std::size_t>(lesson_file_limits::most_drawing));
  EXPECT_LE(longest, static_cast<std::size_t>(lesson_file_limits::most_drawing) * 2);
}

// A letter's hand stands in a pose by its name, as a sign's own hand does, and its other
// hand is a hand of the sign's own.
TEST(StudioOpen, ALettersHandIsPlacedByItsName) {
  const std::string file = R"(format = 1
name = "LETTERS"
legend_lines = [{ row = 1, column = 1, text = "1=BEE" }]

[[signs]]
word = "BEE"
steps = ['head', 'draw "S10C0M150,140C3X" LETTER_B', 'pause 1', 'draw "C0M150,140X" LETTER_B']
)";
  auto opened = studio_lesson::read(file);
  ASSERT_TRUE(opened);
  studio_sign& bee = opened->signs[0];
  ASSERT_TRUE(bee.as_poses) << bee.why;
  ASSERT_EQ(bee.poses.size(), 1u);
  EXPECT_EQ(bee.poses[0].shapes, (std::vector<studio_placed>{{"LETTER_B", 150, 140, 0, 10}}));
  // Taken before the edit, so the check further down can tell whether the new hand costs the first
  // one any of its pixels.
  const auto before = holds_of(opened->description(), 1);
  bee.place(0, "LETTER_B", 220, 140).mirror = true;
  const auto read = read_lesson_file(opened->file_text());
  ASSERT_TRUE(read->faults.empty())
      << fault_line("letters", read->faults.front()) << opened->file_text();
  EXPECT_NE(opened->file_text().find("X\" LETTER_B"), std::string::npos);
  const auto after = holds_of(read->lesson, 1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(lit_but_not_kept(before[0], after[0], 0), 0);
  int right_side = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 205; x < screen::width; ++x) right_side += after[0].pixel(x, y) != 0;
  EXPECT_GT(right_side, 50) << "the other hand stands at (220,140)";

  // Round the circle, it goes as a hand of the sign's own with the letter's text.
  opened->circle = {10, 5, 0.05, false};
  // A pose with no placed hands, whose LETTER_B goes round the circle. One hold from the first
  // pose and ten from the circle make the 11 expected below.
  bee.poses.push_back({{}, 1, "LETTER_B", 10});
  const std::string text = opened->file_text();
  const auto round = read_lesson_file(text);
  ASSERT_TRUE(round->faults.empty()) << fault_line("letters", round->faults.front()) << text;
  EXPECT_NE(text.find("'circle HAND_"), std::string::npos) << text;
  EXPECT_EQ(holds_of(round->lesson, 1).size(), 1u + 10u);
}

// A straight stroke of n pixels is n * 4 / scale counts, rounded: at scale 10, 25 gives 10, and 24
// gives 9.6 and so also 10. The nearest of the eight directions is taken, so (7,-2) goes to R and
// (12,10) to F.
TEST(StudioHand, StrokesSnapToTheEightDirectionsCountedAtTheScale) {
  struct row {
    double dx, dy;
    int scale;
    const char* text;
  } const rows[] = {
      {0, -25, 10, "U10"},   {0, 24, 10, "D10"}, {-10, 1, 4, "L10"}, {7, -2, 4, "R7"},
      {10, -10, 8, "E5"},    {12, 10, 8, "F6"},  {-5, 6, 4, "G6"},   {-30, -28, 12, "H10"},
      {0.4, -0.1, 10, "R1"},  // the shortest stroke is one count
  };
  for (const row& r : rows) {
    hand_drawing d(r.scale);
    d.add(r.dx, r.dy);
    EXPECT_EQ(d.text(), r.text) << r.dx << "," << r.dy << " at scale " << r.scale;
  }
  hand_drawing d(10);
  d.add(0, -25);
  d.add(5, 0, false);
  d.add(0, 25);
  EXPECT_EQ(d.text(), "U10BR2D10");
  EXPECT_TRUE(d.undo());
  EXPECT_TRUE(d.undo());
  EXPECT_EQ(d.text(), "U10");
  EXPECT_TRUE(d.redo());
  EXPECT_EQ(d.text(), "U10BR2");
  d.add(-5, 0);  // a new stroke ends what could be redone
  EXPECT_FALSE(d.redo());
  EXPECT_EQ(d.text(), "U10BR2L2");
  // && runs the undos in order and stops at the first that fails. Three strokes stand at this
  // point, so a fourth undo has nothing to take back.
  EXPECT_TRUE(d.undo() && d.undo() && d.undo());
  EXPECT_FALSE(d.undo());
  EXPECT_EQ(d.text(), "");
}

// Mirroring swaps L with R, E with H and F with G, and turns the sign of each TA angle; U, D and S
// stay. Spaces, small letters and leading zeros are kept as typed, and TA0 becomes TA-0.
TEST(StudioHand, TheOtherHandIsTheMirrorImage) {
  struct row {
    const char* text;
    const char* mirrored;
  } const rows[] = {
      {"U3H3U12E1R1F1D6G2L4", "U3E3U12H1L1G1D6F2R4"},
      {"TA-90U2E5TA0", "TA90U2H5TA-0"},
      {"TA+45S08e3l2", "TA-45S08h3r2"},
      {"  BU10R6 D10L6", "  BU10L6 D10R6"},
  };
  for (const row& r : rows) EXPECT_EQ(mirrored_hand_text(r.text), r.mirrored) << r.text;

  // Drawn, the mirror image of a hand is its picture mirrored about the pen's start.
  auto pixels = [](const std::string& hand) {
    // The lambda returns the screen by value, so the picture outlives the services it was drawn
    // on.
    testing::bench_services b;
    b.graphics();
    b.rt.draw_macro({"C3S8BM160,100", hand.c_str()});
    return b.shown();
  };
  const std::string hand = "U3H3U12E1R1F1D6U9E1R1F1D7G2L4";
  const screen a = pixels(hand), m = pixels(mirrored_hand_text(hand));
  int lit = 0;
  // Column x faces 320 - x about the start at 160, so 150 is compared with 170. Column 0 is left
  // out because its partner, 320, is off the screen.
  for (int y = 0; y < screen::height; ++y)
    for (int x = 1; x < screen::width; ++x) {
      lit += a.pixel(x, y) == 3;
      EXPECT_EQ(a.pixel(x, y), m.pixel(320 - x, y)) << x << "," << y;
    }
  EXPECT_GT(lit, 50);
}

TEST(StudioLegend, WordsAreLaidOutAsTheBuiltInLessonsLayThem) {
  const auto curtain1 = legend_of_words(
      {"PRODUCE", "DIRECT", "THEATER", "STAGE", "MANAGE", "PERFORMANCE", "PERFORMER"});
  ASSERT_EQ(curtain1.size(), 2u);
  EXPECT_EQ(curtain1[0].text, "1=PRODUCE:2=DIRECT:3=THEATER:4=STAGE");
  EXPECT_EQ(curtain1[1].text, "5=MANAGE:6=PERFORMANCE:7=PERFORMER");
  EXPECT_EQ(curtain1[0].row, 1);
  EXPECT_EQ(curtain1[1].row, 3);
  // Columns count from 1, so the last one used is column - 1 + length. The first line is 36
  // characters long and must therefore start at column 5 or before.
  for (const legend_text& l : curtain1)
    EXPECT_LE(l.column - 1 + static_cast<int>(l.text.size()), 40) << l.text;
  EXPECT_EQ(word_list_text({"FLAT", "DROP"}), " FLAT,DROP");

  // Every lesson the studio writes from its words passes the check, the legend too.
  studio_lesson l;
  // The first and third words are 29 characters each, so with their numbers they cannot share a
  // 40-column line. The notes must come out empty as well as the faults.
  l.name = "WIDE";
  for (const char* w :
       {"A VERY LONG WORD FOR A SIGN 1", "B", "C VERY LONG WORD FOR A SIGN 3", "D", "E", "F SIX"}) {
    l.signs.push_back(studio_sign::new_sign(w));
    l.signs.back().add_pose(1);
  }
  const auto read = read_lesson_file(l.file_text());
  EXPECT_TRUE(read->faults.empty()) << fault_line("wide", read->faults.front()) << l.file_text();
  EXPECT_TRUE(read->notes.empty()) << fault_line("wide", read->notes.front());
}

// FLAT (one hand held) and DROP (two poses, twice), made through the model alone: the file
// passes the check, and the suite shows in practice, hold by hold, the studio's previews,
// each with the whole figure.
TEST(StudioMade, AHeldSignAndARepeatedTwoPoseSignPlayAsTheStudioShowsThem) {
  studio_lesson l;
  l.name = "SCENERY";
  studio_sign flat = studio_sign::new_sign("FLAT");
  hand_drawing palm(10);
  for (auto [dx, dy] : {std::pair{0, -25}, {15, 0}, {0, 25}, {-15, 0}}) palm.add(dx, dy);
  const std::string hand = flat.add_hand(palm.text());
  ASSERT_EQ(hand, "HAND_A");
  flat.add_pose(2);
  flat.place(0, hand, 130, 140);
  l.signs.push_back(flat);

  studio_sign drop = studio_sign::new_sign("DROP");
  hand_drawing fist(10);
  for (auto [dx, dy] : {std::pair{0, -15}, {15, 0}, {0, 15}, {-15, 0}, {5, 0}}) fist.add(dx, dy);
  drop.add_hand(fist.text());
  drop.add_pose(1);
  // `mirror` is set through the returned reference at once, before the next place can move the
  // list the hand stands in.
  drop.place(0, "HAND_A", 150, 120).mirror = true;
  drop.place(0, "HAND_A", 220, 120);
  drop.add_pose(1);
  // No hand is placed in the second pose: the test counts on add_pose bringing over the hands of
  // the pose before. Moving them 30 down puts them at y 150.
  for (studio_placed& p : drop.poses[1].shapes) p.y += 30;
  // Poses 0 to 1 play twice, which gives the four holds expected of DROP.
  drop.repeat_poses(0, 1, 2);
  l.signs.push_back(drop);

  // The same words with no hands placed: the first sign's hold gives the bare figure, against
  // which hand pixels are told apart.
  studio_lesson figure_only;
  figure_only.name = l.name;
  figure_only.signs = {studio_sign::new_sign("FLAT"), studio_sign::new_sign("DROP")};
  figure_only.signs[0].add_pose(1);
  const screen figure = holds_of(figure_only.description(), 1).at(0);

  temp_folder folder;
  const std::string file = folder.file("scenery.toml");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child process reads it.
  std::ofstream(file, std::ios::binary) << l.file_text();
  {
    testing::child check({"lesson", "check", file});
    const testing::finished done = check.wait(60);
    EXPECT_EQ(done.status, 0) << done.out << done.err << l.file_text();
  }
  const std::size_t holds[] = {1, 4};
  for (int k = 1; k <= 2; ++k) {
    // The pictures come from the saved file played by the program itself, the previews from the
    // model in memory, so the test compares two separate ways to the same screens.
    const std::string shots = folder.file("shots" + std::to_string(k));
    testing::child run({"--lesson", file, "--headless", "--mode", "3", "--keys",
                        std::to_string(k) + "{WAIT 20}{ESC}", "--shots", shots});
    const testing::finished done = run.wait(120);
    ASSERT_EQ(done.status, 0) << done.err;
    const auto previews = holds_of(l.description(), k);
    ASSERT_EQ(previews.size(), holds[k - 1]) << "sign " << k;
    std::vector<indexed_image> pictures;
    // The number of pictures is not known beforehand, so reading goes up from 0001 and stops at
    // the first number that gives an empty image.
    for (int n = 1;; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "/%04d.png", n);
      indexed_image p = read_png(shots + name);
      if (p.index.empty()) break;
      pictures.push_back(std::move(p));
    }
    ASSERT_EQ(pictures.size(), previews.size()) << "sign " << k;
    for (std::size_t h = 0; h < previews.size(); ++h) {
      const indexed_image want = screen_image(previews[h]);
      const indexed_image& got = pictures[h];
      EXPECT_EQ(got.index, want.index) << "sign " << k << " hold " << h + 1;
      int missing = 0, hand_pixels = 0;
      for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x) {
          // `missing` counts lit figure pixels that have changed; `hand_pixels` counts every
          // difference from the bare figure.
          missing += figure.pixel(x, y) != 0 && previews[h].pixel(x, y) != figure.pixel(x, y);
          hand_pixels += previews[h].pixel(x, y) != figure.pixel(x, y);
        }
      EXPECT_EQ(missing, 0) << "sign " << k << " hold " << h + 1 << ": the figure is cut";
      EXPECT_GT(hand_pixels, 40) << "sign " << k << " hold " << h + 1 << ": no hand stands";
    }
  }
}

// A hand turned, scaled and mirrored in a pose is drawn so at its hold: as the hand's text
// run from the same point with the turn and scale set, or as its mirror image's.
TEST(StudioMade, ATurnedScaledOrMirroredHandIsDrawnSo) {
  const std::string hand = "U8E2R3F2D8";
  // A turn counts steps of 15 degrees: 6 is TA90 and -3 is TA-45. The mirrored row has no turn and
  // runs the mirrored text instead.
  struct row {
    int turn, scale;
    bool mirror;
    std::string text;  // drawn at the pose's place by hand
  } const rows[] = {
      {0, 10, false, "S10TA0" + hand},
      {6, 10, false, "S10TA90" + hand},
      {-3, 8, false, "S8TA-45" + hand},
      {0, 14, true, "S14TA0" + mirrored_hand_text(hand)},
  };
  for (const row& r : rows) {
    studio_lesson l;
    l.signs.push_back(studio_sign::new_sign("TURN"));
    studio_sign& s = l.signs.back();
    s.add_pose(1);
    studio_placed& p = s.place(0, s.add_hand(hand), 200, 120);
    p.turn = r.turn, p.scale = r.scale, p.mirror = r.mirror;
    const auto read = read_lesson_file(l.file_text());
    ASSERT_TRUE(read->faults.empty()) << fault_line("turn", read->faults.front());
    const auto holds = holds_of(read->lesson, 1);
    ASSERT_EQ(holds.size(), 1u);

    studio_lesson by_hand;
    by_hand.signs.push_back(studio_sign::new_sign("TURN"));
    by_hand.signs.back().add_pose(1);
    const screen figure = holds_of(by_hand.description(), 1).at(0);
    testing::bench_services b;
    b.graphics();
    b.rt.draw_macro({"C3BM200,120", r.text.c_str()});
    int differ = 0, lit = 0;
    for (int y = 0; y < screen::height; ++y)
      for (int x = 0; x < screen::width; ++x) {
        // The screen wanted is put together here: white where the hand, drawn alone on a clear
        // screen, is white, and the bare figure everywhere else.
        const bool hand_pixel = b.shown().pixel(x, y) == 3;
        lit += hand_pixel;
        differ += holds[0].pixel(x, y) != (hand_pixel ? 3 : figure.pixel(x, y));
      }
    EXPECT_GT(lit, 30) << r.text;
    EXPECT_EQ(differ, 0) << r.text;
  }
}

}  // namespace studio_tests
}  // namespace kolvari
