// A moving sign printed as steps: its key positions apart, left to right, each with an arrow
// the way its hands go, on the sheets and in the gallery's printed pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "export/catalogue.h"
#include "export/images.h"
#include "export/sheet.h"

namespace kolvari {
namespace sheet_steps_tests {

struct scratch {
  std::filesystem::path path;
  scratch() {
    char name[] = "/tmp/kolvari-steps-XXXXXX";
    path = mkdtemp(name);
  }
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::uint8_t at(const indexed_image& image, int x, int y) {
  return image.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x)];
}

// The runs of columns of `box` that hold any pixel other than colour 0, left to right.
std::vector<std::pair<int, int>> inked_columns(const indexed_image& image, const crop_box& box) {
  std::vector<std::pair<int, int>> runs;
  for (int x = box.x; x < box.x + box.width; ++x) {
    bool inked = false;
    for (int y = box.y; y < box.y + box.height && !inked; ++y) inked = at(image, x, y) != 0;
    if (!inked) continue;
    if (runs.empty() || runs.back().second != x) runs.push_back({x, x});
    runs.back().second = x + 1;
  }
  return runs;
}

// Where the pixels of `colour` in `box` lie: their bounds and their middle.
struct spread {
  int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  double mx = 0, my = 0;
};

spread pixels_of(const indexed_image& image, const crop_box& box, std::uint8_t colour) {
  spread s;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) {
      if (at(image, x, y) != colour) continue;
      ++s.count, s.mx += x, s.my += y;
      s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y),
      s.y1 = std::max(s.y1, y);
    }
  if (s.count > 0) s.mx /= s.count, s.my /= s.count;
  return s;
}

// An arrow along (dx, dy): longer that way than across, its head (the barbs' ink) at the far
// end, so that its pixels' middle lies beyond the middle of its bounds.
void expect_arrow(const spread& a, int dx, int dy) {
  ASSERT_GT(a.count, 0) << "no arrow";
  const int along = dx != 0 ? a.x1 - a.x0 : a.y1 - a.y0,
            across = dx != 0 ? a.y1 - a.y0 : a.x1 - a.x0;
  EXPECT_GT(along, across) << "the arrow lies across the way the hand went";
  const double middle = dx != 0 ? (a.x0 + a.x1) / 2.0 : (a.y0 + a.y1) / 2.0;
  const double heavy = dx != 0 ? a.mx : a.my;
  EXPECT_GT((heavy - middle) * (dx + dy), 0) << "the head is at the wrong end";
}

// A hand in the screen's colour 1 (the lighter grey on paper) at `from`, held, then erased and
// drawn at `to`, held: what is black in its pictures is an arrow.
std::string moving_square(std::pair<int, int> from, std::pair<int, int> to) {
  auto square = [](std::pair<int, int> p, int colour) {
    return "C" + std::to_string(colour) + "M" + std::to_string(p.first) + "," +
           std::to_string(p.second) + "R20D20L20U20";
  };
  return "format = 1\nname = \"MOVES\"\nword_count = 1\n"
         "legend_lines = [{ row = 1, column = 1, text = \"1=MOVE\" }]\n"
         "draw_head = \"none\"\n\n[[signs]]\nword = \"MOVE\"\n"
         "steps = ['draw \"" +
         square(from, 1) + "\"', 'pause 1', 'draw \"" + square(from, 0) + "\"', 'draw \"" +
         square(to, 1) + "\"', 'pause 1']\n";
}

struct recorded_lesson {
  export_target target;
  std::vector<recording> signs;
};

recorded_lesson record_file(const std::string& path) {
  std::string error;
  auto target = parse_target("SHEET:" + path, 1, error);
  EXPECT_TRUE(target) << error;
  if (!target) return {};
  auto signs = record_lesson(*target->lesson, false, target->own);
  EXPECT_TRUE(signs);
  return {std::move(*target), signs ? std::move(*signs) : std::vector<recording>{}};
}

TEST(SheetSteps, AMovingHandsTileShowsItsPositionsLeftToRightWithAnArrowTheWayItWent) {
  struct move_case {
    const char* name;
    std::pair<int, int> from, to;
    int dx, dy;
  };
  // Far: the old and the new hand apart; a little: they overlap.
  const move_case cases[] = {
      {"right, far", {40, 90}, {220, 90}, 1, 0},
      {"down, far", {150, 20}, {150, 150}, 0, 1},
      {"left, a little", {150, 90}, {138, 90}, -1, 0},
      {"up, a little", {150, 90}, {150, 78}, 0, -1},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir;
    const std::string path = (dir.path / "moves.toml").string();
    std::ofstream(path) << moving_square(c.from, c.to);
    const recorded_lesson l = record_file(path);
    ASSERT_EQ(l.signs.size(), 1u);

    const sheet s = lesson_sheet(*l.target.lesson, l.signs);
    ASSERT_EQ(s.entries.size(), 1u);
    const placed_entry& e = s.entries[0];
    ASSERT_EQ(e.positions.size(), 2u);
    const crop_box tile{e.x, e.y, e.width, e.height};
    const auto runs = inked_columns(s.image, tile);
    ASSERT_EQ(runs.size(), 2u) << "two positions, apart";
    for (std::size_t k = 0; k < 2; ++k) {
      const crop_box& b = e.positions[k];
      EXPECT_GE(runs[k].first, b.x);
      EXPECT_LE(runs[k].second, b.x + b.width);
      EXPECT_GT(pixels_of(s.image, b, 1).count, 0) << "the hand in position " << k + 1;
    }
    // The first shows where the hand goes; the last goes nowhere.
    expect_arrow(pixels_of(s.image, e.positions[0], 3), c.dx, c.dy);
    EXPECT_EQ(pixels_of(s.image, e.positions[1], 3).count, 0);
    // Left to right is first to last: the hand is where it was, then where it went.
    const spread first = pixels_of(s.image, e.positions[0], 1),
                 last = pixels_of(s.image, e.positions[1], 1);
    const double moved_x = (last.mx - e.positions[1].x) - (first.mx - e.positions[0].x);
    const double moved_y = (last.my - e.positions[1].y) - (first.my - e.positions[0].y);
    EXPECT_GT(moved_x * c.dx + moved_y * c.dy, 0);

    // The gallery's printed picture: the two positions side by side, the arrow on the first.
    picture_options o;
    o.scale = 1, o.palette = colours::print, o.steps = true;
    ASSERT_EQ(strip_pictures(l.signs[0], o), 2);
    const indexed_image strip = sign_strip(l.signs[0], o);
    const int gap = 8;
    const crop_box figure_1{gap, gap, 320, 200}, figure_2{gap + 320 + gap, gap, 320, 200};
    expect_arrow(pixels_of(strip, figure_1, 3), c.dx, c.dy);
    EXPECT_EQ(pixels_of(strip, figure_2, 3).count, 0);
  }
}

// The key positions of standing pictures: each once, a few pixels an erased hand cut off
// being the same position; many (a circle) spread to a few.
TEST(SheetSteps, KeyPositionsAreEachPositionOnceAndAFewOfACircle) {
  auto screen_with = [](std::vector<std::pair<int, int>> squares, int cut = 0) {
    indexed_image s;
    s.width = screen::width, s.height = screen::height;
    s.index.assign(static_cast<std::size_t>(s.width) * s.height, 0);
    for (const auto& [x0, y0] : squares)
      for (int i = 0; i < 20; ++i)
        for (const auto& [x, y] :
             {std::pair{x0 + i, y0}, {x0 + i, y0 + 19}, {x0, y0 + i}, {x0 + 19, y0 + i}})
          s.index[static_cast<std::size_t>(y) * s.width + x] = 3;
    // A figure's line that a hand erased over it cut.
    for (int x = 0; x < 300; ++x)
      s.index[static_cast<std::size_t>(190) * s.width + x] = x >= 100 && x < 100 + cut ? 0 : 3;
    return s;
  };
  const indexed_image a = screen_with({{50, 50}}), b = screen_with({{150, 50}}),
                      a_cut = screen_with({{50, 50}}, 6);
  const indexed_image a_and_more = screen_with({{50, 50}, {50, 100}});
  std::vector<indexed_image> circle;
  for (int k = 0; k < 12; ++k)
    circle.push_back(
        screen_with({{140 + static_cast<int>(std::lround(30 * std::cos(k * 0.5236))),
                      80 + static_cast<int>(std::lround(30 * std::sin(k * 0.5236)))}}));
  struct key_case {
    const char* name;
    std::vector<const indexed_image*> pictures;
    std::vector<std::size_t> kept;
    bool returns;
  };
  std::vector<const indexed_image*> round_once, path;
  for (const indexed_image& p : circle) round_once.push_back(&p);
  path = round_once;
  round_once.push_back(&circle[0]);
  const key_case cases[] = {
      {"still", {&a}, {0}, false},
      {"there and back, twice", {&a, &b, &a, &b}, {0, 1}, true},
      {"back with a line cut", {&a, &b, &a_cut}, {0, 1}, true},
      {"a hand more is a new position", {&a, &a_and_more}, {0, 1}, false},
      {"round a circle: four places round it", round_once, {0, 3, 6, 9}, true},
      {"along a path: its ends and two between", path, {0, 4, 7, 11}, false},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.name);
    const key_steps k = key_positions(c.pictures);
    EXPECT_EQ(k.positions, c.kept);
    EXPECT_EQ(k.returns, c.returns);
  }
}

// ANGRY and SORRY circle: four places round the circle, apart in the tile, not one smear, each
// arrow turning the same way round from the one before.
TEST(SheetSteps, CirclingSignsShowFourPlacesApartGoingRound) {
  const lesson_description* hearts = find_lesson("HEARTS");
  ASSERT_NE(hearts, nullptr);
  const auto signs = record_lesson(*hearts);
  ASSERT_TRUE(signs);
  const sheet s = lesson_sheet(*hearts, *signs);
  for (const std::size_t k : {std::size_t{1}, std::size_t{7}}) {
    const placed_entry& e = s.entries[k];
    SCOPED_TRACE(e.label);
    ASSERT_EQ(e.positions.size(), 4u);
    EXPECT_EQ(inked_columns(s.image, {e.x, e.y, e.width, e.height}).size(), 4u)
        << "places that overlap";
    for (std::size_t j = 0; j + 1 < e.positions.size(); ++j)
      EXPECT_LT(e.positions[j].x + e.positions[j].width, e.positions[j + 1].x);
    for (int y = e.y; y < e.y + e.height; ++y)
      for (int x = e.x; x < e.x + e.width; ++x)
        ASSERT_LE(at(s.image, x, y), 3) << "a shade of a smear";

    std::vector<const indexed_image*> standing;
    for (const recorded_frame* f : standing_frames((*signs)[k])) standing.push_back(&f->image);
    const key_steps steps = key_positions(standing);
    ASSERT_EQ(steps.positions.size(), 4u);
    EXPECT_TRUE(steps.returns);
    std::vector<std::pair<double, double>> ways;
    for (std::size_t j = 0; j < 4; ++j) {
      const auto m =
          movements(*standing[steps.positions[j]], *standing[steps.positions[next_step(steps, j)]]);
      ASSERT_EQ(m.size(), 1u) << "one hand, one arrow, at place " << j + 1;
      ways.push_back({m[0].to_x - m[0].from_x, m[0].to_y - m[0].from_y});
    }
    for (std::size_t j = 0; j < 4; ++j) {
      const auto& [ax, ay] = ways[j];
      const auto& [bx, by] = ways[(j + 1) % 4];
      EXPECT_GT(ax * by - ay * bx, 0) << "not the same way round after place " << j + 1;
    }
  }
}

// A still sign's tile is its one picture as before, beside moving ones on the same sheet.
TEST(SheetSteps, AStillSignsTileIsItsPictureBesideMovingOnes) {
  const lesson_description* hearts = find_lesson("HEARTS");
  ASSERT_NE(hearts, nullptr);
  const auto signs = record_lesson(*hearts);
  ASSERT_TRUE(signs);
  const sheet s = lesson_sheet(*hearts, *signs);
  const placed_entry& love = s.entries[0];
  ASSERT_EQ(standing_frames((*signs)[0]).size(), 1u);
  EXPECT_TRUE(love.positions.empty());
  const indexed_image& picture = standing_frames((*signs)[0]).front()->image;
  int differ = 0, lit = 0;
  for (int y = 0; y < love.height; ++y)
    for (int x = 0; x < love.width; ++x) {
      const std::uint8_t v = at(picture, love.crop.x + x * love.crop.width / love.width,
                                love.crop.y + y * love.crop.height / love.height);
      lit += v != 0;
      differ += at(s.image, love.x + x, love.y + y) != v;
    }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(differ, 0);
}

// However many moving entries share a page, and whatever they draw, each position lies in its
// tile and the tiles keep to the page.
TEST(SheetSteps, PositionsStayInTheirTilesHoweverManyAndWhateverIsDrawn) {
  auto blank = [] {
    indexed_image s;
    s.width = screen::width, s.height = screen::height;
    s.index.assign(static_cast<std::size_t>(s.width) * s.height, 0);
    s.palette = {{0, 0, 0}, {0, 170, 170}, {170, 0, 170}, {170, 170, 170}};
    return s;
  };
  indexed_image left = blank(), right = blank(), even = blank(), odd = blank();
  for (int y = 0; y < 200; ++y) {
    left.index[static_cast<std::size_t>(y) * 320 + 10] = 3;
    right.index[static_cast<std::size_t>(y) * 320 + 300] = 3;
    for (int x = 0; x < 320; ++x)
      ((x + y) % 2 ? odd : even).index[static_cast<std::size_t>(y) * 320 + x] = 3;
  }
  struct many_case {
    const char* name;
    std::vector<indexed_image> screens;
    int entries;
  };
  const many_case cases[] = {
      {"a screen-high line that jumps across", {left, right}, 1},
      {"sixty of them", {left, right, left}, 60},
      {"four hundred of them", {left, right}, 400},
      {"every pixel changes", {even, odd, even}, 3},
  };
  for (const many_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sheet_entry> entries;
    for (int i = 0; i < c.entries; ++i)
      entries.push_back({std::to_string(i + 1) + " JUMP", c.screens});
    const sheet s = make_sheet("JUMPS", entries, {});
    ASSERT_EQ(s.entries.size(), entries.size());
    for (const placed_entry& e : s.entries) {
      EXPECT_GE(e.x, sheet_margin);
      EXPECT_LE(e.x + e.width, a4_paper.width - sheet_margin);
      EXPECT_LE(e.y + e.height, a4_paper.height - sheet_margin);
      EXPECT_FALSE(e.positions.empty());
      for (const crop_box& b : e.positions) {
        EXPECT_GE(b.x, e.x);
        EXPECT_GE(b.y, e.y);
        EXPECT_LE(b.x + b.width, e.x + e.width);
        EXPECT_LE(b.y + b.height, e.y + e.height);
      }
    }
  }
}

}  // namespace sheet_steps_tests
}  // namespace kolvari
