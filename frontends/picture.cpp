/*
 * Turns a screen into ARGB pixels and scales them to an output of any size. paint fills a picture,
 * plan_scaling chooses the factors and the rectangle it goes to, and scale_picture or scale_region
 * writes the output pixels. After a small change, scaled_region says which part scale_region has
 * to write again; both work from the same taps, so a partial redraw matches a full one. Nothing is
 * kept between calls, so a scaling holds only for the picture and output sizes it was planned
 * with.
 */
#include "frontends/picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "runtime/pixels.h"

namespace kolvari {

namespace {

std::uint32_t argb(rgb c) {
  return 0xff000000u | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// The underline of a hardware text cursor: the two bottom scan lines of the cell.
constexpr int cursor_first_line = 6;

}  // namespace

void paint(const screen& s, picture& out) {
  const indexed_image image = screen_image(s);
  std::uint32_t colours[16] = {};
  for (std::size_t i = 0; i < image.palette.size() && i < 16; ++i) colours[i] = argb(image.palette[i]);
  out.width = image.width;
  out.height = image.height;
  out.argb.resize(image.index.size());
  // The mask keeps the lookup inside the 16 colours whatever the index. An index past the end of a
  // shorter palette gives 0, which has no alpha.
  for (std::size_t i = 0; i < image.index.size(); ++i) out.argb[i] = colours[image.index[i] & 15];
  const screen_surround around = surround_of(s);
  out.surround = argb(around.frame);
  if (!around.cursor.shown) return;
  const std::uint32_t cursor_colour = argb(around.cursor.colour);
  const int row = around.cursor.row, column = around.cursor.column;
  for (int y = cursor_first_line; y < 8; ++y) {
    std::uint32_t* p = &out.argb[static_cast<std::size_t>((row - 1) * 8 + y) * out.width + (column - 1) * 8];
    for (int x = 0; x < 8; ++x) p[x] = cursor_colour;
  }
}

placement four_by_three(int width, int height) {
  placement p;
  if (width <= 0 || height <= 0) return p;
  // Compares width / height with 4 / 3 by cross-multiplying, so nothing is rounded. For 1920 x
  // 1080, 5760 >= 4320: the height limits, giving 1440 x 1080 at x = 240.
  if (static_cast<long>(width) * 3 >= static_cast<long>(height) * 4) {
    p.h = height;
    p.w = static_cast<int>(std::lround(height * 4.0 / 3.0));
    if (p.w > width) p.w = width;
  } else {
    p.w = width;
    p.h = static_cast<int>(std::lround(width * 3.0 / 4.0));
    if (p.h > height) p.h = height;
  }
  p.x = (width - p.w) / 2;
  p.y = (height - p.h) / 2;
  return p;
}

placement screen_area(int width, int height) {
  const placement outer = four_by_three(width, height);
  const int frame = outer.h / 20;
  // An equal frame on all sides leaves a shape wider than 4:3, so it is fitted again. With an
  // outer 1440 x 1080 the frame is 54, the inside 1332 x 972, and the screen 1296 x 972.
  placement p = four_by_three(outer.w - 2 * frame, outer.h - 2 * frame);
  p.x += outer.x + frame;
  p.y += outer.y + frame;
  return p;
}

scaling plan_scaling(int width, int height, int out_width, int out_height, bool whole_factors) {
  scaling how;
  how.area = screen_area(out_width, out_height);
  if (width <= 0 || height <= 0) return how;
  if (whole_factors) {
    // Whole factors leave what room they leave: the border colour fills it, however little.
    for (int fx = out_width / width; fx >= 1; --fx) {
      // The height that makes the picture 4:3, in whole rows of the picture.
      const double ideal = fx * width * 3.0 / 4.0 / height;
      // For 320 x 200 in 1920 x 1200, factor 6 asks for 7.2, so 7 rows, and 1400 is too high.
      // Factor 5 asks for exactly 6 and fits as 1600 x 1200.
      const int fy = std::max(1, static_cast<int>(std::lround(ideal)));
      if (height * fy > out_height) continue;
      how.factor_x = fx;
      how.factor_y = fy;
      how.area = {(out_width - width * fx) / 2, (out_height - height * fy) / 2, width * fx, height * fy};
      how.smooth = false;
      return how;
    }
  }
  // Also reached when no whole factor fits. An area smaller than the picture keeps factor 1 and
  // leaves the shrinking to the filter.
  how.factor_x = std::max(1, how.area.w / width);
  how.factor_y = std::max(1, how.area.h / height);
  how.smooth = how.area.w != width * how.factor_x || how.area.h != height * how.factor_y;
  return how;
}

std::vector<linear_tap> linear_taps(int in_length, int out_length) {
  std::vector<linear_tap> taps(static_cast<std::size_t>(std::max(0, out_length)));
  if (in_length <= 0) return taps;
  const double step = static_cast<double>(in_length) / out_length;
  for (int i = 0; i < out_length; ++i) {
    // Maps the centre of the output pixel back to the input. From 4 to 8 pixels the step is 0.5,
    // so pixel 1 samples at 0.25; pixel 0 would fall at -0.25 and is held at 0.
    const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, in_length - 1.0);
    int first = static_cast<int>(at);
    // Keeps first + 1 a valid pixel: the last of 4 pixels is expressed as first 2 with weight 1.
    if (first >= in_length - 1) first = std::max(0, in_length - 2);
    const double weight = in_length > 1 ? at - first : 0.0;
    taps[static_cast<std::size_t>(i)] = {first, static_cast<float>(weight)};
  }
  return taps;
}

namespace {

std::uint32_t mix(std::uint32_t a, std::uint32_t b, float w) {
  if (w == 0 || a == b) return a;
  // Weights in 65536ths: rounds as lround would, in integers.
  const auto wb = static_cast<std::uint32_t>(w * 65536.0f + 0.5f), wa = 65536 - wb;
  std::uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
    // Adding 32768 rounds to nearest: 0 and 255 at half weight give 128. The largest sum, 255 *
    // 65536 + 32768, still fits 32 bits.
    out |= ((ca * wa + cb * wb + 32768) >> 16) << shift;
  }
  return out;
}

}  // namespace

namespace {

// Which pixels of the picture, along one line, an output pixel is made from.
struct source_pair {
  int first, second;
};
source_pair sources(const std::vector<linear_tap>& taps, int i, int factor, int big_length) {
  const linear_tap t = taps[static_cast<std::size_t>(i)];
  // Positions in the blown-up line are divided back to picture pixels. With factor 4, a tap at 5
  // reads pixel 1 twice and stays sharp, while a tap at 7 mixes pixels 1 and 2.
  return {t.first / factor, std::min(t.first + 1, big_length - 1) / factor};
}

// The output pixels along one line that are made from picture pixels from..to.
std::pair<int, int> reached(const scaling& how, bool across, int length, int from, int to) {
  const int factor = across ? how.factor_x : how.factor_y;
  const int out = across ? how.area.w : how.area.h;
  if (!how.smooth) return {std::min(from * factor, out), std::min((to + 1) * factor, out) - 1};
  const auto taps = linear_taps(length * factor, out);
  // These start values make an empty range, which scaled_region turns into an empty placement when
  // no output pixel draws on the changed ones.
  int first = out, last = -1;
  for (int i = 0; i < out; ++i) {
    const source_pair s = sources(taps, i, factor, length * factor);
    if (s.second >= from && s.first <= to) first = std::min(first, i), last = i;
  }
  return {first, last};
}

}  // namespace

placement scaled_region(const picture& p, const scaling& how, placement changed) {
  if (changed.w <= 0 || changed.h <= 0) return {};
  const auto [x0, x1] = reached(how, true, p.width, changed.x, changed.x + changed.w - 1);
  const auto [y0, y1] = reached(how, false, p.height, changed.y, changed.y + changed.h - 1);
  if (x1 < x0 || y1 < y0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void scale_region(const picture& p, const scaling& how, placement region, std::uint32_t* area_pixels,
                  int stride) {
  const int big_w = p.width * how.factor_x, big_h = p.height * how.factor_y;
  if (big_w <= 0 || big_h <= 0 || region.w <= 0 || region.h <= 0) return;
  auto at = [&](int x, int y) { return p.argb[static_cast<std::size_t>(y) * p.width + x]; };
  if (!how.smooth) {
    for (int y = region.y; y < region.y + region.h; ++y) {
      std::uint32_t* row = area_pixels + static_cast<std::ptrdiff_t>(y) * stride;
      const int sy = std::min(y, big_h - 1) / how.factor_y;
      for (int x = region.x; x < region.x + region.w; ++x) row[x] = at(std::min(x, big_w - 1) / how.factor_x, sy);
    }
    return;
  }
  // A pixel of the blown-up picture is a pixel of the picture: nearest costs no extra copy.
  // Each row of the picture is filtered across once, then the rows are mixed down.
  const auto across = linear_taps(big_w, how.area.w), down = linear_taps(big_h, how.area.h);
  // Taps do not go backwards along the line, so the first source of the top line and the second
  // source of the bottom line bound all the picture rows needed.
  const int top_row = sources(down, region.y, how.factor_y, big_h).first;
  const int bottom_row = sources(down, region.y + region.h - 1, how.factor_y, big_h).second;
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(bottom_row - top_row + 1) * region.w);
  for (int r = top_row; r <= bottom_row; ++r) {
    std::uint32_t* out = &rows[static_cast<std::size_t>(r - top_row) * region.w];
    for (int x = region.x; x < region.x + region.w; ++x) {
      const source_pair sx = sources(across, x, how.factor_x, big_w);
      out[x - region.x] = mix(at(sx.first, r), at(sx.second, r), across[static_cast<std::size_t>(x)].weight);
    }
  }
  for (int y = region.y; y < region.y + region.h; ++y) {
    const source_pair sy = sources(down, y, how.factor_y, big_h);
    const float wy = down[static_cast<std::size_t>(y)].weight;
    const std::uint32_t* a = &rows[static_cast<std::size_t>(sy.first - top_row) * region.w];
    const std::uint32_t* b = &rows[static_cast<std::size_t>(sy.second - top_row) * region.w];
    std::uint32_t* row = area_pixels + static_cast<std::ptrdiff_t>(y) * stride + region.x;
    // Both sources are often the same row, and then mixing would change nothing.
    if (wy == 0 || sy.first == sy.second) {
      std::copy(a, a + region.w, row);
      continue;
    }
    for (int x = 0; x < region.w; ++x) row[x] = mix(a[x], b[x], wy);
  }
}

std::vector<std::uint32_t> scale_picture(const picture& p, const scaling& how) {
  const int out_w = how.area.w, out_h = how.area.h;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(0, out_w)) * std::max(0, out_h));
  if (!out.empty()) scale_region(p, how, {0, 0, out_w, out_h}, out.data(), out_w);
  return out;
}

}  // namespace kolvari
