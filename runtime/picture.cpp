#include "runtime/picture.h"

#include <algorithm>
#include <cmath>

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
  for (std::size_t i = 0; i < image.index.size(); ++i) out.argb[i] = colours[image.index[i] & 15];
  const auto& standard = standard_colours();
  const bool text = s.mode() == screen_mode::text;
  out.surround = text ? argb(standard[s.border() & 15]) : colours[0];
  const std::uint32_t cursor_colour = text ? argb(standard[s.text_foreground() & 15]) : colours[3];
  if (!s.cursor_shown()) return;
  int row = s.row(), column = s.column();
  // After the last column the next character goes to the next row, and so does the cursor.
  if (s.wrap_pending() && row < screen::rows) ++row, column = 1;
  for (int y = cursor_first_line; y < 8; ++y) {
    std::uint32_t* p = &out.argb[static_cast<std::size_t>((row - 1) * 8 + y) * out.width + (column - 1) * 8];
    for (int x = 0; x < 8; ++x) p[x] = cursor_colour;
  }
}

placement four_by_three(int width, int height) {
  placement p;
  if (width <= 0 || height <= 0) return p;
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
      const int fy = std::max(1, static_cast<int>(std::lround(ideal)));
      if (height * fy > out_height) continue;
      how.factor_x = fx;
      how.factor_y = fy;
      how.area = {(out_width - width * fx) / 2, (out_height - height * fy) / 2, width * fx, height * fy};
      how.smooth = false;
      return how;
    }
  }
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
    const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, in_length - 1.0);
    int first = static_cast<int>(at);
    if (first >= in_length - 1) first = std::max(0, in_length - 2);
    const double weight = in_length > 1 ? at - first : 0.0;
    taps[static_cast<std::size_t>(i)] = {first, static_cast<float>(weight)};
  }
  return taps;
}

namespace {

std::uint32_t mix(std::uint32_t a, std::uint32_t b, float w) {
  if (w == 0 || a == b) return a;
  std::uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xff), cb = static_cast<float>((b >> shift) & 0xff);
    out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * w)) << shift;
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> scale_picture(const picture& p, const scaling& how) {
  const int big_w = p.width * how.factor_x, big_h = p.height * how.factor_y;
  const int out_w = how.area.w, out_h = how.area.h;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(0, out_w)) * std::max(0, out_h));
  if (big_w <= 0 || big_h <= 0 || out.empty()) return out;
  // A pixel of the blown-up picture is a pixel of the picture: nearest costs no extra copy.
  auto big = [&](int x, int y) {
    return p.argb[static_cast<std::size_t>(y / how.factor_y) * p.width + x / how.factor_x];
  };
  if (!how.smooth) {
    for (int y = 0; y < out_h; ++y)
      for (int x = 0; x < out_w; ++x)
        out[static_cast<std::size_t>(y) * out_w + x] = big(std::min(x, big_w - 1), std::min(y, big_h - 1));
    return out;
  }
  const auto across = linear_taps(big_w, out_w), down = linear_taps(big_h, out_h);
  for (int y = 0; y < out_h; ++y) {
    const linear_tap ty = down[static_cast<std::size_t>(y)];
    const int y1 = std::min(ty.first + 1, big_h - 1);
    for (int x = 0; x < out_w; ++x) {
      const linear_tap tx = across[static_cast<std::size_t>(x)];
      const int x1 = std::min(tx.first + 1, big_w - 1);
      const std::uint32_t top = mix(big(tx.first, ty.first), big(x1, ty.first), tx.weight);
      const std::uint32_t bottom = mix(big(tx.first, y1), big(x1, y1), tx.weight);
      out[static_cast<std::size_t>(y) * out_w + x] = mix(top, bottom, ty.weight);
    }
  }
  return out;
}

}  // namespace kolvari
