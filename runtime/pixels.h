#pragma once
// The one place a screen becomes pixels: the graphics screen 320 x 200 with index = colour 0-3,
// the text screen 640 x 200 (8 x 8 cells) with index = text colour 0-15, and the palette.
#include <cstdint>
#include <vector>

#include "runtime/screen.h"

namespace kolvari {

struct indexed_image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;  // row by row
  std::vector<rgb> palette;
};

indexed_image screen_image(const screen& s);

// The smallest rectangle that holds every pixel in which `now` differs from `shown`: all of
// `now` when their sizes or palettes differ, w = 0 when nothing does. A front end that keeps
// what it showed sends on only this.
struct image_area {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const image_area&) const = default;
};
image_area changed_area(const indexed_image& shown, const indexed_image& now);

// Where the text cursor stands, in cells from 1, and its colour. Never part of the image.
struct text_cursor {
  bool shown = false;
  int row = 0, column = 0;
  rgb colour;
};
// What a display shows around the image and over it.
struct screen_surround {
  rgb frame;  // the border colour of the text screen, colour 0 of the graphics screen
  text_cursor cursor;
};

screen_surround surround_of(const screen& s);

}  // namespace kolvari
