#pragma once
// The exported pictures: screens scaled by whole pixels, the sign's word under the figure,
// the strip of a sign's standing pictures, and text in the suite's own font.
#include <string_view>
#include <utility>
#include <vector>

#include "export/recorder.h"
#include "runtime/pixels.h"

namespace kolvari {

enum class colours { screen, print };

struct picture_options {
  int scale = 2;      // each screen pixel scale x scale
  bool tall = false;  // scale wide and 6 x scale / 5 tall: the 4:3 picture of the window
  colours palette = colours::screen;
  bool screen_text = false;  // the screen as it was, texts and all, without the word under it
  int most_columns = 0;      // a strip's pictures in a row at most; 0 for as many as fit
  // More standing pictures than this (when above 0) make one picture of all the positions.
  int most_pictures = 0;
};

// No side of an exported picture is longer: image tools refuse larger ones by default.
inline constexpr int largest_side = 16384;

// The suite's four colours for paper: white, black and two greys a grey-scale printer keeps
// apart, in the order of the screen's colours 0 to 3.
const std::vector<rgb>& print_palette();
// The picture's colours 0-3 for `c`; the rest of its palette stays.
void use_colours(indexed_image& image, colours c);

// `tones` shades from a third of the way from colour 0 to colour 3 up to colour 3, added to
// the palette: a moving hand's positions, lightest first.
void add_tones(std::vector<rgb>& palette, int tones);
// The shade of position `position` of `positions` among `tones` that begin at `first`.
std::uint8_t tone_of(std::uint8_t first, std::size_t position, std::size_t positions, int tones);

// For each row of the scaled picture, the picture row it repeats (nearest).
std::vector<int> source_rows(int height, const picture_options& o);
indexed_image scaled(const indexed_image& image, const picture_options& o);

// Writes `text` in the suite's 8 x 8 font, each font pixel scale x scale, from (x, y) on.
void write_text(indexed_image& image, int x, int y, std::string_view text, int scale, std::uint8_t colour);
inline int text_width(std::string_view text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }

// Where the word goes under the figure: lines of at most a screen's width, each this tall.
inline constexpr int word_columns = 40, word_line_height = 12, word_band_top = 4;
int word_band_height(std::string_view word);

// A recorded picture as it is exported, unscaled: the figure with its word under it (a
// spelled word's letter being shown picked out in colour 3 and underlined, the others in
// colour 1), or with `screen_text` the screen as it was; in the options' colours.
indexed_image sign_picture(const recording& r, const recorded_frame& f, const picture_options& o);

// The pictures that stood: those of a pause or hold and those that stood any time on the
// clock; the last picture when none stood.
std::vector<const recorded_frame*> standing_frames(const recording& r);

// How many pictures a strip puts in a row: all, unless the row would pass largest_side or
// more than `most` (when above 0).
int strip_columns(int pictures, int picture_width, int gap, int most = 0);

// How many pictures a strip shows: one when its positions are drawn in one.
int strip_pictures(const recording& r, const picture_options& o);

// The width and height sign_strip makes, without making it.
std::pair<int, int> strip_size(const recording& r, const picture_options& o);

// The standing pictures side by side, in rows when one row would be too wide; with
// `screen_text` the word under them. Past `most_pictures`, one picture with every position
// drawn over the ones before, lighter to darker.
indexed_image sign_strip(const recording& r, const picture_options& o);

// `part` copied into `into` at (x, y).
void paste(indexed_image& into, const indexed_image& part, int x, int y);

}  // namespace kolvari
