// Arbitrary draw-macro texts with shape and numeric references: nothing may crash, hang or
// write outside the screen, the pen stays finite, and drawing through the shape cache gives
// the same screen and pen as interpreting; a mirrored run draws the mirror image.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/draw_macro.h"

// Plain arithmetic on two whole screens: left out of the instrumentation, which would make it
// cost more than drawing.
__attribute__((no_sanitize("address", "undefined", "coverage"))) static bool mirror_images(
    const kolvari::screen& a, const kolvari::screen& b) {
  const std::uint8_t* pa = a.pixels().data();
  const std::uint8_t* pb = b.pixels().data();
  constexpr int w = kolvari::screen::width;
  bool same = true;
  for (int y = 0; y < kolvari::screen::height; ++y)
    for (int x = 0; x < w; ++x) same &= pa[y * w + x] == pb[y * w + w - 1 - x];
  return same;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  // Byte 0x01 stands for a shape reference and 0x02 for a numeric reference; the part after
  // the first 0x00 is the shape's text, and the numbers come from the bytes around them.
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view text = all.substr(0, split);
  const std::string shape(split == std::string_view::npos ? std::string_view() : all.substr(split + 1));
  std::vector<float> numbers;
  std::vector<macro_piece> pieces;
  numbers.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x01' && text[i] != '\x02') continue;
    pieces.emplace_back(text.substr(start, i - start));
    if (text[i] == '\x01') {
      pieces.emplace_back(shape);
    } else {
      const auto b = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
      numbers.push_back(b == 0xff ? NAN : b == 0xfe ? 1e30f : (static_cast<float>(b) - 60.0f) * 3.7f);
      pieces.emplace_back(numbers.back());
    }
    start = i + 1;
  }
  pieces.emplace_back(text.substr(start));
  screen s, cached;
  s.set_mode(screen_mode::graphics);
  cached.set_mode(screen_mode::graphics);
  pen p, q;
  shape_cache cache;
  const macro_text t(pieces);
  screen mirrored;
  mirrored.set_mode(screen_mode::graphics);
  pen m;
  shape_cache mirror_cache;
  for (int pass = 0; pass < 3; ++pass) {  // the second and third passes meet remembered shapes
    run_draw_macro(s, p, t);
    run_draw_macro(cached, q, t, nullptr, &cache);
    run_draw_macro(mirrored, m, t, nullptr, &mirror_cache, true);
  }
  if (!mirror_images(s, mirrored)) std::abort();
  if (m.x != p.x || m.y != p.y) std::abort();
  (void)t.resolved();
  // Eight pixels at a time: a colour above 3 sets a bit outside the low two of some byte.
  const auto& px = s.pixels();
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= px.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, px.data() + i, 8);
    high |= word;
  }
  for (; i < px.size(); ++i) high |= px[i];
  if (high & 0xfcfcfcfcfcfcfcfcULL) std::abort();
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
  if (s.pixels() != cached.pixels() || p.x != q.x || p.y != q.y || p.scale != q.scale ||
      p.angle != q.angle || p.colour != q.colour || p.blank != q.blank)
    std::abort();
  return 0;
}
