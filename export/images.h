#pragma once
// The exported pictures: screens scaled by whole pixels, the sign's word under the figure,
// the strip of a sign's standing pictures or of its steps, and text in the suite's own font.
#include <cstddef>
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
  // The sign's key positions only, each with an arrow to where its hands go next.
  bool steps = false;
};

struct crop_box {
  int x = 0, y = 0, width = 0, height = 0;
};

// No side of an exported picture is longer: image tools refuse larger ones by default.
inline constexpr int largest_side = 16384;

// The suite's four colours for paper: white, black and two greys a grey-scale printer keeps
// apart, in the order of the screen's colours 0 to 3.
const std::vector<rgb>& print_palette();
// The picture's colours 0-3 for `c`; the rest of its palette stays.
void use_colours(indexed_image& image, colours c);

// For each row of the scaled picture, the picture row it repeats (nearest).
std::vector<int> source_rows(int height, const picture_options& o);
indexed_image scaled(const indexed_image& image, const picture_options& o);

// Writes `text` in the suite's 8 x 8 font, each font pixel scale x scale, from (x, y) on.
void write_text(indexed_image& image, int x, int y, std::string_view text, int scale,
                std::uint8_t colour);
inline int text_width(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * 8 * scale;
}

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

// A moving sign read as steps: its standing pictures, each position once in the order it was
// first shown; past most_steps (a circle, a long path) circle_steps of them spread evenly, round
// the loop when the sign comes back to a position, else from the first to the last. The
// indexes of those kept (one for a sign that stands still), and whether the sign comes back.
inline constexpr std::size_t most_steps = 6, circle_steps = 4;
struct key_steps {
  std::vector<std::size_t> positions;
  bool returns = false;  // the last position's hands go back towards the first's
};
key_steps key_positions(const std::vector<const indexed_image*>& pictures);
// The position the hands of position `j` go to next: the one after it, the first again after
// the last when the sign comes back; `steps.positions.size()` when there is none.
std::size_t next_step(const key_steps& steps, std::size_t j);

// Where a hand goes, in screen pixels.
struct movement {
  double from_x, from_y, to_x, to_y;
};
// How the hands move from one position to the next: for each hand drawn in both (pixels only
// the one or only the other drew, close together), from the middle of its old pixels by the
// shift that lays the most of them on its new ones; a hand that leaves one place for another
// far off as one more. Two at most, the largest first; none where nothing moved far enough
// to show.
std::vector<movement> movements(const indexed_image& from, const indexed_image& to);

// An arrow drawn in `colour` under the drawing: on the pixels of `box` that are `background`,
// at least `shortest` long about the movement's middle, its head at the far end.
void draw_arrow(indexed_image& image, const movement& m, int width, int shortest,
                std::uint8_t colour, std::uint8_t background, const crop_box& box);

// `from` scaled into `box` of `into`, each pixel of the box the highest colour (the line over
// the paper) of the part of `area` it covers, so that a thin line drawn smaller stays whole.
void shrink_into(indexed_image& into, const crop_box& box, const indexed_image& from,
                 const crop_box& area);

// How many pictures a strip puts in a row: all, unless the row would pass largest_side or
// more than `most` (when above 0).
int strip_columns(int pictures, int picture_width, int gap, int most = 0);

// How many pictures a strip shows: with `steps`, the sign's key positions.
int strip_pictures(const recording& r, const picture_options& o);

// The width and height sign_strip makes, without making it.
std::pair<int, int> strip_size(const recording& r, const picture_options& o);

// The standing pictures side by side, in rows when one row would be too wide; with
// `screen_text` the word under them. With `steps`, the key positions, each with an arrow to
// where its hands go next.
indexed_image sign_strip(const recording& r, const picture_options& o);

// `part` copied into `into` at (x, y).
void paste(indexed_image& into, const indexed_image& part, int x, int y);

}  // namespace kolvari
