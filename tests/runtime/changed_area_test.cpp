// What a front end sends on after a change: the rectangle that holds every changed pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/pixels.h"

namespace kolvari {
namespace {

indexed_image blank(int w = 320, int h = 200) {
  indexed_image img;
  img.width = w, img.height = h;
  img.index.assign(static_cast<std::size_t>(w) * h, 0);
  img.palette = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
  return img;
}

struct point {
  int x, y;
};

TEST(ChangedArea, HoldsEveryChangedPixelAndNoMore) {
  const struct {
    std::vector<point> changed;
    image_area expected;
  } cases[] = {
      {{}, {}},
      {{{0, 0}}, {0, 0, 1, 1}},
      {{{319, 199}}, {319, 199, 1, 1}},
      {{{5, 7}, {9, 3}}, {5, 3, 5, 5}},
      // The widest row is neither the first nor the last.
      {{{100, 10}, {3, 50}, {300, 60}, {100, 90}}, {3, 10, 298, 81}},
      {{{0, 100}, {319, 100}}, {0, 100, 320, 1}},
      {{{160, 0}, {160, 199}}, {160, 0, 1, 200}},
      // Either side of where eight pixels are compared at once.
      {{{7, 0}}, {7, 0, 1, 1}},
      {{{8, 0}, {311, 199}}, {8, 0, 304, 200}},
      {{{312, 120}, {15, 121}}, {15, 120, 298, 2}},
  };
  for (const auto& c : cases) {
    const indexed_image before = blank();
    indexed_image after = blank();
    for (const point p : c.changed) after.index[static_cast<std::size_t>(p.y) * 320 + p.x] = 3;
    EXPECT_EQ(changed_area(before, after), c.expected) << c.changed.size() << " changed";
  }
}

// The search skips eight pixels at a time; a pixel-by-pixel one is the reference, on both
// screen widths and with a few pixels changed anywhere.
TEST(ChangedArea, AgreesWithAPixelByPixelSearch) {
  std::mt19937 chance(7);
  for (const int width : {320, 640})
    for (int round = 0; round < 300; ++round) {
      const indexed_image before = blank(width, 200);
      indexed_image after = before;
      const int changes = static_cast<int>(chance() % 4);
      for (int i = 0; i < changes; ++i) after.index[chance() % after.index.size()] = 1;
      image_area expected;
      int x0 = width, y0 = 200, x1 = -1, y1 = -1;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < width; ++x)
          if (after.index[static_cast<std::size_t>(y * width + x)] != 0)
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      if (x1 >= 0) expected = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
      ASSERT_EQ(changed_area(before, after), expected) << width << " wide, round " << round;
    }
}

TEST(ChangedArea, ANewSizeOrPaletteIsAllOfIt) {
  const indexed_image graphics = blank();
  EXPECT_EQ(changed_area(indexed_image{}, graphics), (image_area{0, 0, 320, 200}));
  EXPECT_EQ(changed_area(blank(640, 200), graphics), (image_area{0, 0, 320, 200}));
  indexed_image other_set = blank();
  other_set.palette[2] = {255, 0, 0};
  EXPECT_EQ(changed_area(graphics, other_set), (image_area{0, 0, 320, 200}));
}

}  // namespace
}  // namespace kolvari
