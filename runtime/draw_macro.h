#pragma once
// The draw-macro language: one-letter turtle commands run on the graphics screen with a pen
// that persists from text to text.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/draw_reader.h"
#include "runtime/per_pixel.h"
#include "runtime/screen.h"

namespace kolvari {

struct pen {
  double x = 160, y = 100;  // may hold fractions and lie off the screen
  int colour = 3;
  int scale = 4;
  int angle = 0;  // degrees, counter-clockwise on the screen
  bool blank = false;
};

// Hand shapes are drawn again and again, shown and erased at a few places: the pixels of a
// shape string are remembered by its text, the scale, angle and blank flag it starts with and
// where within its pixel the pen stands, so drawing it again is a copy. Only pixels that can
// reach the screen are remembered, and the cache holds at most most_bytes. Pen positions stay
// on a grid of 1/1024 pixel, which makes a shape's pixels the same wherever it is drawn.
class shape_cache {
 public:
  struct entry {
    std::vector<std::int32_t> xs, ys;  // pixels relative to the pixel the pen starts in, by row
    std::vector<std::uint32_t> row_starts;  // where each row from `top` begins in xs and ys
    std::vector<std::int32_t> offsets;      // the same as y * 320 + x, for a shape wholly inside
    bool interpreted = false;               // a shape that cannot be moved: read every time
    double end_x = 0, end_y = 0;            // the pen's move, within the start pixel's frame
    int scale = 0, angle = 0;
    bool blank = false;
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  static constexpr std::size_t most_entries = 1024;
  static constexpr std::size_t most_bytes = 16u << 20;
  std::unordered_map<std::string, entry> entries;
  std::size_t bytes = 0;  // of the entries, roughly
  std::string key;        // reused, so a lookup allocates nothing
};

// The pixels a draw wrote, each once, with the colour it had before the draw: a hand touches
// a few hundred of the 64,000, so what changed is found and shown from these alone.
class draw_changes {
 public:
  static constexpr std::size_t most = screen::width * screen::height;
  // Room for every pixel once, taken at the start: noting one never allocates.
  draw_changes() = default;

  // A write of `colour` over `before` at `at`; one that changes nothing is not noted, so the
  // first noted is the colour from before the draw.
  void note(std::uint32_t at, std::uint8_t before, std::uint8_t colour) {
    if (before == colour || noted_in_[at] == draw_) return;
    noted_in_[at] = draw_;
    noted_[count_++] = at << 8 | before;
  }
  // Starts the next draw: what was noted is forgotten at once, without a pass over it.
  void clear() {
    count_ = 0;
    if (++draw_ == 0) {
      noted_in_.clear();
      draw_ = 1;
    }
  }
  std::size_t size() const { return count_; }
  // The offset y * 320 + x of the i-th pixel changed, and the colour it had before.
  std::uint32_t at(std::size_t i) const { return noted_[i] >> 8; }
  std::uint8_t before(std::size_t i) const { return static_cast<std::uint8_t>(noted_[i]); }
  // Puts the colours from before back on `screen_pixels` and keeps those it replaced, so a
  // second call restores the drawing.
  void swap_with(std::uint8_t* screen_pixels) {
    for (std::size_t i = 0; i < count_; ++i) {
      std::uint8_t& px = screen_pixels[at(i)];
      const std::uint8_t was = before(i);
      noted_[i] = at(i) << 8 | px;
      px = was;
    }
  }

 private:
  per_pixel<std::uint32_t> noted_;  // at << 8 | the colour before
  std::size_t count_ = 0;
  per_pixel<std::uint16_t> noted_in_;  // the draw that noted each pixel last
  std::uint16_t draw_ = 1;
};

// Runs a draw-macro text on the graphics screen, updating the pen. With `cache`, shape
// strings are drawn through it; with `written`, every pixel write is also appended there as
// y * 320 + x (for measuring the interpreter); with `changes`, each pixel written is noted
// there once. `mirrored` plots each pixel at 319 - x: the pen and the language are as ever,
// only the picture is the mirror image. With `passed_over`, each command the interpreter
// passes over (a skipped command of the reader, in the text or in a shape it runs) is
// counted there.
void run_draw_macro(screen& target, pen& p, const macro_text& text,
                    std::vector<std::uint32_t>* written = nullptr, shape_cache* cache = nullptr,
                    bool mirrored = false, draw_changes* changes = nullptr,
                    std::size_t* passed_over = nullptr);

}  // namespace kolvari
