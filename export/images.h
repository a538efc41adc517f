#pragma once
// The exported pictures: screens scaled by whole pixels, the strip of a sign's standing
// pictures, and text in the suite's own font.
#include <string_view>
#include <vector>

#include "export/recorder.h"
#include "runtime/pixels.h"

namespace kolvari {

struct picture_options {
  int scale = 2;      // each screen pixel scale x scale
  bool tall = false;  // scale wide and 6 x scale / 5 tall: the 4:3 picture of the window
};

// For each row of the scaled picture, the screen row it repeats (nearest).
std::vector<int> source_rows(int height, const picture_options& o);
indexed_image scaled(const indexed_image& image, const picture_options& o);

// Writes `text` in the suite's 8 x 8 font, each font pixel scale x scale, from (x, y) on.
void write_text(indexed_image& image, int x, int y, std::string_view text, int scale, std::uint8_t colour);
inline int text_width(std::string_view text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }

// The pictures that stood: those of a pause or hold and those that stood any time on the
// clock; the last picture when none stood.
std::vector<const recorded_frame*> standing_frames(const recording& r);

// The standing pictures side by side with the word under them, in the screen's colours.
indexed_image sign_strip(const recording& r, const picture_options& o);

// `part` copied into `into` at (x, y).
void paste(indexed_image& into, const indexed_image& part, int x, int y);

}  // namespace kolvari
