// What a front end sends on after a change: the rectangle that holds every changed pixel.
#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    const indexed_image before = blank();
    indexed_image after = blank();
    for (const point p : c.changed) after.index[static_cast<std::size_t>(p.y) * 320 + p.x] = 3;
    EXPECT_EQ(changed_area(before, after), c.expected) << c.changed.size() << " changed";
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
