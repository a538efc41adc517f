#include "export/images.h"

#include <algorithm>

#include "runtime/font.h"

namespace kolvari {

std::vector<int> source_rows(int height, const picture_options& o) {
  const int rows = o.tall ? height * o.scale * 6 / 5 : height * o.scale;
  std::vector<int> source(static_cast<std::size_t>(rows));
  // Row centres mapped back: each screen row is repeated scale or scale + 1 times when tall.
  for (int y = 0; y < rows; ++y)
    source[static_cast<std::size_t>(y)] =
        std::min(height - 1, static_cast<int>((static_cast<long>(2 * y + 1) * height) / (2L * rows)));
  return source;
}

indexed_image scaled(const indexed_image& image, const picture_options& o) {
  const std::vector<int> rows = source_rows(image.height, o);
  indexed_image out;
  out.width = image.width * o.scale;
  out.height = static_cast<int>(rows.size());
  out.palette = image.palette;
  out.index.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* from = image.index.data() + static_cast<std::size_t>(rows[y]) * image.width;
    std::uint8_t* to = out.index.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = 0; x < image.width; ++x) std::fill_n(to + x * o.scale, o.scale, from[x]);
  }
  return out;
}

void write_text(indexed_image& image, int x, int y, std::string_view text, int scale, std::uint8_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const glyph_rows& g = glyph(text[i]);
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        if (!((g[static_cast<std::size_t>(gy)] >> (7 - gx)) & 1)) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int px = x + (static_cast<int>(i) * 8 + gx) * scale + dx, py = y + gy * scale + dy;
            if (px >= 0 && py >= 0 && px < image.width && py < image.height)
              image.index[static_cast<std::size_t>(py) * image.width + px] = colour;
          }
      }
  }
}

void paste(indexed_image& into, const indexed_image& part, int x, int y) {
  for (int py = 0; py < part.height; ++py) {
    if (y + py < 0 || y + py >= into.height) continue;
    for (int px = 0; px < part.width; ++px) {
      if (x + px < 0 || x + px >= into.width) continue;
      into.index[static_cast<std::size_t>(y + py) * into.width + x + px] =
          part.index[static_cast<std::size_t>(py) * part.width + px];
    }
  }
}

std::vector<const recorded_frame*> standing_frames(const recording& r) {
  std::vector<const recorded_frame*> out;
  for (const recorded_frame& f : r.frames)
    if (f.held || f.seconds > 0) out.push_back(&f);
  if (out.empty() && !r.frames.empty()) out.push_back(&r.frames.back());
  return out;
}

indexed_image sign_strip(const recording& r, const picture_options& o) {
  const std::vector<const recorded_frame*> frames = standing_frames(r);
  std::vector<indexed_image> pictures;
  for (const recorded_frame* f : frames) pictures.push_back(scaled(f->image, o));
  const int gap = 8 * o.scale;
  const int w = pictures.empty() ? 0 : pictures[0].width, h = pictures.empty() ? 0 : pictures[0].height;
  const int count = static_cast<int>(pictures.size());
  indexed_image strip;
  strip.width = std::max(count * w + (count + 1) * gap, text_width(r.word, o.scale) + 2 * gap);
  strip.height = h + 8 * o.scale + 3 * gap;
  strip.palette = pictures.empty() ? std::vector<rgb>{} : pictures[0].palette;
  strip.index.assign(static_cast<std::size_t>(strip.width) * strip.height, 0);
  for (int i = 0; i < count; ++i) paste(strip, pictures[static_cast<std::size_t>(i)], gap + i * (w + gap), gap);
  write_text(strip, (strip.width - text_width(r.word, o.scale)) / 2, h + 2 * gap, r.word, o.scale, 3);
  return strip;
}

}  // namespace kolvari
