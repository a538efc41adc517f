#pragma once
// What the window shows of a screen, worked out without SDL: the screen's pixels in colour
// with the text cursor, the colour around them, and where they go on a 4:3 picture.
#include <cstdint>
#include <vector>

#include "runtime/screen.h"

namespace kolvari {

struct picture {
  int width = 0, height = 0;          // 640 x 200 for text, 320 x 200 for graphics
  std::vector<std::uint32_t> argb;    // row by row, 0xAARRGGBB
  std::uint32_t surround = 0;         // the border colour, or the graphics background
};

void paint(const screen& s, picture& out);

struct placement {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle centred in an output of `width` x `height` pixels.
placement four_by_three(int width, int height);

// Where the screen goes: the 4:3 rectangle with a frame of the surrounding colour, a
// twentieth of its height on each side, as a monitor shows its border around the picture.
placement screen_area(int width, int height);

// How a picture of `width` x `height` pixels becomes the screen in an output: first blown up
// by whole factors, each pixel a block of factor_x x factor_y (nearest), then, when
// `smooth`, filtered linearly to `area`. Whole factors keep edges sharp and the linear step
// shares out the remainder evenly, so no column or row is lost or doubled.
struct scaling {
  int factor_x = 1, factor_y = 1;
  placement area;
  bool smooth = true;
};

// Sharp scaling fills screen_area(). With `whole_factors` the picture is only blown up by
// whole factors, centred: the largest width factor that fits the output with the height
// factor that comes nearest to 4:3 (320 x 200 at 5 x 6); where not even one fits, sharp
// scaling all the same.
scaling plan_scaling(int width, int height, int out_width, int out_height, bool whole_factors);

// One output pixel of linear filtering along a line: (1 - weight) of `first` and `weight` of
// first + 1, sampled at the pixel's centre as a graphics card samples a texture.
struct linear_tap {
  int first;
  float weight;
};
std::vector<linear_tap> linear_taps(int in_length, int out_length);

// The pixels of `area` (area.w x area.h, row by row) as the scaling shows `p`.
std::vector<std::uint32_t> scale_picture(const picture& p, const scaling& how);

// The part of the area (x and y from its top left) whose pixels come from pixels of `p` in
// `changed`: all that needs scaling again when only those changed.
placement scaled_region(const picture& p, const scaling& how, placement changed);
// Writes the pixels of `region` (as scaled_region gives it) to `area_pixels`, the area's top
// left pixel, whose rows are `stride` pixels apart.
void scale_region(const picture& p, const scaling& how, placement region, std::uint32_t* area_pixels,
                  int stride);

}  // namespace kolvari
