// Build tool: the icon is the hand of a letter as the suite draws it, on the suite's own
// background, square, at each size asked for.
//
//   kolvari_icon OUT_DIR NAME SIZE...   writes OUT_DIR/SIZExSIZE/apps/NAME.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/png.h"
#include "runtime/services.h"

namespace kolvari {
namespace {

constexpr char icon_letter = 'K';
constexpr std::uint8_t background = 0;

// The letter's hand as HANDSHOW draws it, without the letter under it.
screen hand_screen() {
  headless_frontend front;
  services rt(front);
  rt.set_screen_mode(screen_mode::graphics);
  rt.set_colours(1, 7);
  show_letter(rt, icon_letter - 64, "", 0);
  return rt.current_screen();
}

// The drawn pixels with a blank margin around them, padded to a square.
indexed_image square_around_hand(const indexed_image& full) {
  int left = full.width, top = full.height, right = -1, bottom = -1;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x)
      if (full.index[y * full.width + x] != background) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  indexed_image out;
  out.palette = full.palette;
  if (right < 0) return out;
  const int margin = 4;
  const int side = std::max(right - left, bottom - top) + 1 + 2 * margin;
  out.width = out.height = side;
  out.index.assign(static_cast<std::size_t>(side) * side, background);
  const int x0 = (side - (right - left + 1)) / 2, y0 = (side - (bottom - top + 1)) / 2;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      out.index[(y0 + y - top) * side + x0 + x - left] = full.index[y * full.width + x];
  return out;
}

// Whole factors only, so the lines stay crisp: up by repeating pixels, down by taking a
// block as drawn when any pixel in it is (a one-pixel line would vanish otherwise), then
// centred on a square of `size`.
indexed_image scaled(const indexed_image& square, int size) {
  indexed_image out;
  out.palette = square.palette;
  out.width = out.height = size;
  out.index.assign(static_cast<std::size_t>(size) * size, background);
  const int side = square.width;
  const int up = std::max(1, size / side);
  const int down = side > size ? (side + size - 1) / size : 1;
  const int scaled_side = side > size ? (side + down - 1) / down : side * up;
  const int offset = (size - scaled_side) / 2;
  for (int y = 0; y < scaled_side; ++y)
    for (int x = 0; x < scaled_side; ++x) {
      std::uint8_t c = background;
      if (down > 1) {
        for (int sy = y * down; sy < std::min(side, (y + 1) * down) && c == background; ++sy)
          for (int sx = x * down; sx < std::min(side, (x + 1) * down) && c == background; ++sx)
            c = square.index[sy * side + sx];
      } else {
        c = square.index[(y / up) * side + x / up];
      }
      out.index[(offset + y) * size + offset + x] = c;
    }
  return out;
}

}  // namespace
}  // namespace kolvari

int main(int argc, char** argv) {
  using namespace kolvari;
  if (argc < 4) {
    std::fprintf(stderr, "usage: kolvari_icon OUT_DIR NAME SIZE...\n");
    return 64;
  }
  const indexed_image square = square_around_hand(screen_image(hand_screen()));
  if (square.width == 0) {
    std::fprintf(stderr, "kolvari_icon: the hand of %c drew nothing\n", icon_letter);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "kolvari_icon: not a size: %s\n", argv[i]);
      return 64;
    }
    const std::string dir = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + argv[2] + ".png";
    if (!write_png(scaled(square, size), path)) {
      std::fprintf(stderr, "kolvari_icon: cannot write %s\n", path.c_str());
      return 73;
    }
  }
  return 0;
}
