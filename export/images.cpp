/*
 * Builds the exported pictures from recorded screens. sign_picture adds the word to one frame,
 * scaled enlarges the result, and sign_strip pastes such pictures into a grid, or a single one
 * from positions_in_one when there are too many. Pixels stay palette indexes all the way, so
 * colours change by replacing palette entries. strip_size and sign_strip both take their measures
 * from lay_out_strip, which has to predict the size of the pictures without drawing them.
 */
#include "export/images.h"

#include <algorithm>
#include <cmath>

#include "runtime/font.h"

namespace kolvari {

const std::vector<rgb>& print_palette() {
  // Greys a third of the scale apart: a printer's halftones keep them apart, and the drawing
  // colour 3 is the black line.
  static const std::vector<rgb> palette = {{255, 255, 255}, {150, 150, 150}, {85, 85, 85}, {0, 0, 0}};
  return palette;
}

// Only palette entries change, not pixels. A palette shorter than four is grown first so that the
// copy fits; entries from 4 on are kept.
void use_colours(indexed_image& image, colours c) {
  if (c == colours::screen) return;
  if (image.palette.size() < 4) image.palette.resize(4);
  std::copy(print_palette().begin(), print_palette().end(), image.palette.begin());
}

void add_tones(std::vector<rgb>& palette, int tones) {
  palette.resize(std::max<std::size_t>(palette.size(), 4));
  // Copies, not references: push_back below may move the palette's storage.
  const rgb back = palette[0], line = palette[3];
  for (int k = 0; k < tones; ++k) {
    // Three tones lie at 0.3, 0.65 and 1 of the way; from white to black the middle one is grey
    // 89. A single tone is the full line colour.
    const double t = tones < 2 ? 1 : 0.3 + 0.7 * k / (tones - 1);
    auto mix = [&](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * t)); };
    palette.push_back({mix(back.r, line.r), mix(back.g, line.g), mix(back.b, line.b)});
  }
}

// Spreads the positions evenly over the tones, rounding down, so the last always gets the darkest.
// With first 4, position 150 of 300 among 200 tones gets 4 + 150 * 199 / 299 = 103. A lone
// position is handled apart, since it would divide by zero.
std::uint8_t tone_of(std::uint8_t first, std::size_t position, std::size_t positions, int tones) {
  if (positions < 2) return static_cast<std::uint8_t>(first + tones - 1);
  return static_cast<std::uint8_t>(first + static_cast<int>(position) * (tones - 1) / static_cast<int>(positions - 1));
}

int word_band_height(std::string_view word) {
  // Rounds up, and an empty word still takes one line: 41 letters need two lines, a band of 4 + 2
  // * 12 = 28 rows.
  const int lines = std::max<int>(1, static_cast<int>((word.size() + word_columns - 1) / word_columns));
  return word_band_top + lines * word_line_height;
}

indexed_image sign_picture(const recording& r, const recorded_frame& f, const picture_options& o) {
  indexed_image out = f.image;
  if (!o.screen_text) {
    out.height += word_band_height(r.word);
    // Rows are stored top to bottom and the width stays, so growing the vector adds blank rows
    // below the figure without moving it.
    out.index.resize(static_cast<std::size_t>(out.width) * out.height, 0);
    // A spelled word's first picture comes after the first clear of the screen.
    const int shown = r.spelled ? f.part - 1 : -1;
    const int n = static_cast<int>(r.word.size());
    for (int start = 0; start < n; start += word_columns) {
      const int length = std::min(word_columns, n - start);
      const int x = (out.width - length * 8) / 2;
      const int y = f.image.height + word_band_top + start / word_columns * word_line_height;
      for (int i = 0; i < length; ++i) {
        const bool picked = start + i == shown;
        const std::uint8_t colour = r.spelled && !picked ? 1 : 3;
        write_text(out, x + i * 8, y, std::string_view(r.word).substr(static_cast<std::size_t>(start + i), 1), 1,
                   colour);
        // The underline leaves one blank row below the 8-row letter and stays within the 12-row
        // line. It is written without write_text's clipping, so the picture must be wide enough
        // for the whole line of letters.
        if (picked)
          std::fill_n(out.index.begin() + static_cast<std::ptrdiff_t>((y + 9) * out.width + x + i * 8), 8,
                      std::uint8_t{3});
      }
    }
  }
  use_colours(out, o.palette);
  return out;
}

std::vector<int> source_rows(int height, const picture_options& o) {
  // 200 rows at scale 2 become 480 when tall; output rows 0 and 1 then repeat row 0, and rows 2 to
  // 4 repeat row 1.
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
        // Bit 7 is the leftmost pixel. Unset bits are skipped, so whatever lies behind the text
        // stays.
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

// Parts outside the target are cut off. Indexes are copied as they are, 0 included, so both images
// need the same palette meaning.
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

// The pointers lead into r.frames and hold only while the recording lives and its frames are not
// changed. The result is empty only for a recording without frames.
std::vector<const recorded_frame*> standing_frames(const recording& r) {
  std::vector<const recorded_frame*> out;
  for (const recorded_frame& f : r.frames)
    if (f.held || f.seconds > 0) out.push_back(&f);
  if (out.empty() && !r.frames.empty()) out.push_back(&r.frames.back());
  return out;
}

int strip_columns(int pictures, int picture_width, int gap, int most) {
  // n pictures need n + 1 gaps. With width 640 and gap 16, 16368 / 656 gives 24 in a row, 15760
  // pixels wide.
  const int fit = (largest_side - gap) / std::max(1, picture_width + gap);
  return std::max(1, std::min({pictures, fit, most > 0 ? most : pictures}));
}

namespace {

struct strip_layout {
  int picture_w, picture_h, gap, count, columns, rows, word_h, width, height;
};

strip_layout lay_out_strip(const recording& r, int count, const picture_options& o) {
  strip_layout l{};
  const int screen_h = r.frames.empty() ? screen::height : r.frames[0].image.height;
  l.picture_w = screen::width * o.scale;
  // Must add the word band exactly when sign_picture does, or the pictures would not match their
  // cells.
  l.picture_h = static_cast<int>(source_rows(screen_h + (o.screen_text ? 0 : word_band_height(r.word)), o).size());
  l.gap = 8 * o.scale;
  l.count = count;
  l.columns = strip_columns(count, l.picture_w, l.gap, o.most_columns);
  l.rows = (count + l.columns - 1) / l.columns;
  // Without the screen's texts each picture carries the word already.
  l.word_h = o.screen_text ? 8 * o.scale + l.gap : 0;
  l.width = l.columns * l.picture_w + (l.columns + 1) * l.gap;
  // A long word may be wider than the row of pictures, so the strip widens to hold it with a gap
  // on each side.
  if (o.screen_text) l.width = std::max(l.width, text_width(r.word, o.scale) + 2 * l.gap);
  l.height = l.rows * (l.picture_h + l.gap) + l.gap + l.word_h;
  return l;
}

}  // namespace

int strip_pictures(const recording& r, const picture_options& o) {
  const int standing = static_cast<int>(standing_frames(r).size());
  return o.most_pictures > 0 && standing > o.most_pictures ? 1 : standing;
}

// Every standing position in one picture: each drawn over the ones before, darker; the word
// and the rest as the last picture shows them.
indexed_image positions_in_one(const recording& r, const std::vector<const recorded_frame*>& frames,
                               const picture_options& o) {
  indexed_image out = sign_picture(r, *frames.back(), o);
  // Pixels are 8-bit indexes: above a palette of four colours, 200 tones end at index 203. With
  // more frames, neighbouring positions share a tone.
  const int tones = static_cast<int>(std::min<std::size_t>(frames.size(), 200));
  const auto first = static_cast<std::uint8_t>(out.palette.size());
  add_tones(out.palette, tones);
  // Counts the screen's pixels without the word band, so the clearing and drawing below leave the
  // word alone.
  const std::size_t screen_pixels = frames.back()->image.index.size();
  std::fill_n(out.index.begin(), static_cast<std::ptrdiff_t>(screen_pixels), std::uint8_t{0});
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (std::size_t p = 0; p < screen_pixels; ++p)
      if (frames[i]->image.index[p] != 0) out.index[p] = tone_of(first, i, frames.size(), tones);
  return out;
}

std::pair<int, int> strip_size(const recording& r, const picture_options& o) {
  const strip_layout l = lay_out_strip(r, strip_pictures(r, o), o);
  return {l.width, l.height};
}

indexed_image sign_strip(const recording& r, const picture_options& o) {
  const std::vector<const recorded_frame*> frames = standing_frames(r);
  const int count = strip_pictures(r, o);
  const strip_layout l = lay_out_strip(r, count, o);
  indexed_image strip;
  strip.width = l.width;
  strip.height = l.height;
  strip.index.assign(static_cast<std::size_t>(strip.width) * strip.height, 0);
  for (int i = 0; i < l.count; ++i) {
    const indexed_image picture = scaled(
        count < static_cast<int>(frames.size()) ? positions_in_one(r, frames, o)
                                                 : sign_picture(r, *frames[static_cast<std::size_t>(i)], o),
        o);
    // The strip has one palette, and the indexes of all the pictures are read through it.
    if (i == 0) strip.palette = picture.palette;
    // With four columns, picture 5 goes to column 1 of row 1, both counted from 0.
    paste(strip, picture, l.gap + i % l.columns * (l.picture_w + l.gap), l.gap + i / l.columns * (l.picture_h + l.gap));
  }
  if (o.screen_text)
    write_text(strip, (strip.width - text_width(r.word, o.scale)) / 2, l.rows * (l.picture_h + l.gap) + l.gap, r.word,
               o.scale, 3);
  return strip;
}

}  // namespace kolvari
