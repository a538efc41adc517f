/*
 * Turns recorded frames into indexed pictures: a frame gets its word drawn underneath, is enlarged
 * by repeating pixels, and is pasted with others into a strip. For a strip of steps, the standing
 * frames are first thinned to distinct positions, then neighbouring positions are compared pixel
 * by pixel to find where hands went, and arrows are drawn for those moves. Pixels are palette
 * indexes stored row by row, with 0 as the paper, so the comparisons look at indexes and are
 * unaffected by the palette chosen. Size calculation and drawing share one layout routine, so a
 * strip's size can be known before it is made.
 */
#include "export/images.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/font.h"

namespace kolvari {

// The palette is built on the first call and shared afterwards, so the returned reference stays
// valid for the rest of the program.
const std::vector<rgb>& print_palette() {
  // Greys a third of the scale apart: a printer's halftones keep them apart, and the drawing
  // colour 3 is the black line.
  static const std::vector<rgb> palette = {
      {255, 255, 255}, {150, 150, 150}, {85, 85, 85}, {0, 0, 0}};
  return palette;
}

void use_colours(indexed_image& image, colours c) {
  if (c == colours::screen) return;
  // A shorter palette is grown first, because the copy below writes four entries whatever was
  // there. Entries from 4 on are left alone.
  if (image.palette.size() < 4) image.palette.resize(4);
  std::copy(print_palette().begin(), print_palette().end(), image.palette.begin());
}

// The length is divided by the line width rounding up: 41 characters give (41 + 39) / 40 = 2 lines
// and a band of 4 + 2 * 12 = 28 rows. An empty word still gets one line, 16 rows, so pictures keep
// room for the band.
int word_band_height(std::string_view word) {
  const int lines =
      std::max<int>(1, static_cast<int>((word.size() + word_columns - 1) / word_columns));
  return word_band_top + lines * word_line_height;
}

indexed_image sign_picture(const recording& r, const recorded_frame& f, const picture_options& o) {
  indexed_image out = f.image;
  if (!o.screen_text) {
    out.height += word_band_height(r.word);
    // Rows are stored one after another and the width is unchanged, so growing the vector adds
    // blank rows at the bottom without disturbing the figure.
    out.index.resize(static_cast<std::size_t>(out.width) * out.height, 0);
    // A spelled word's first picture comes after the first clear of the screen.
    const int shown = r.spelled ? f.part - 1 : -1;
    const int n = static_cast<int>(r.word.size());
    for (int start = 0; start < n; start += word_columns) {
      const int length = std::min(word_columns, n - start);
      // Each line is centred by itself: 5 letters in a picture 320 wide start at (320 - 40) / 2 =
      // 140.
      const int x = (out.width - length * 8) / 2;
      const int y = f.image.height + word_band_top + start / word_columns * word_line_height;
      for (int i = 0; i < length; ++i) {
        // Part 1 picks letter 0. Part 0, and a word that is not spelled, give -1, which matches no
        // letter.
        const bool picked = start + i == shown;
        const std::uint8_t colour = r.spelled && !picked ? 1 : 3;
        write_text(out, x + i * 8, y,
                   std::string_view(r.word).substr(static_cast<std::size_t>(start + i), 1), 1,
                   colour);
        // The underline sits one blank row below the 8-row letter and still inside the 12-row
        // line. Unlike write_text this fill does no clipping, so the letter's cell has to lie
        // within the picture.
        if (picked)
          std::fill_n(
              out.index.begin() + static_cast<std::ptrdiff_t>((y + 9) * out.width + x + i * 8), 8,
              std::uint8_t{3});
      }
    }
  }
  use_colours(out, o.palette);
  return out;
}

// Maps output rows to picture rows; both the scaling and the strip's layout use it, so their
// heights agree. With height 5, scale 1 and tall set there are 6 rows, reading picture rows 0, 1,
// 2, 2, 3, 4.
std::vector<int> source_rows(int height, const picture_options& o) {
  const int rows = o.tall ? height * o.scale * 6 / 5 : height * o.scale;
  std::vector<int> source(static_cast<std::size_t>(rows));
  // Row centres mapped back: each screen row is repeated scale or scale + 1 times when tall.
  for (int y = 0; y < rows; ++y)
    source[static_cast<std::size_t>(y)] = std::min(
        height - 1, static_cast<int>((static_cast<long>(2 * y + 1) * height) / (2L * rows)));
  return source;
}

// Rows are looked up in source_rows while columns are simply repeated `scale` times, so the tall
// setting stretches the height alone. Indexes are copied, not blended, and the palette stays valid
// for them.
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

// Paints just the set bits of each glyph, so what lies between the strokes stays visible. Each
// byte of the text takes one 8-pixel cell, and a newline gets no special treatment.
void write_text(indexed_image& image, int x, int y, std::string_view text, int scale,
                std::uint8_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const glyph_rows& g = glyph(text[i]);
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        // The highest bit of a glyph row is its leftmost pixel.
        if (!((g[static_cast<std::size_t>(gy)] >> (7 - gx)) & 1)) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int px = x + (static_cast<int>(i) * 8 + gx) * scale + dx,
                      py = y + gy * scale + dy;
            // Clipping is done per pixel, so text may start outside the picture or run over its
            // edge and the visible part is still drawn.
            if (px >= 0 && py >= 0 && px < image.width && py < image.height)
              image.index[static_cast<std::size_t>(py) * image.width + px] = colour;
          }
      }
  }
}

// Copies colour 0 as well, so the part covers what was beneath it. Whatever falls outside `into`
// is dropped, and the palette is not carried over: the caller sets it.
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

// The pointers lead into r.frames, so the recording must outlive them and its frames must not be
// added to or removed meanwhile.
std::vector<const recorded_frame*> standing_frames(const recording& r) {
  std::vector<const recorded_frame*> out;
  for (const recorded_frame& f : r.frames)
    if (f.held || f.seconds > 0) out.push_back(&f);
  if (out.empty() && !r.frames.empty()) out.push_back(&r.frames.back());
  return out;
}

namespace {

// A hand erased cuts the lines it was drawn over, so a sign that comes back to a position
// shows it with a few pixels fewer: the same position, not a new one.
bool same_position(const indexed_image& first, const indexed_image& later) {
  // The order of the arguments matters: `first` is the earlier drawing, and its ink sets the
  // tolerances.
  if (first.index.size() != later.index.size()) return false;
  std::size_t ink = 0, added = 0, removed = 0;
  for (std::size_t i = 0; i < first.index.size(); ++i) {
    const bool a = first.index[i] != 0, b = later.index[i] != 0;
    ink += a, added += b && !a, removed += a && !b;
  }
  // Lost pixels are tolerated more than new ones, since erasing removes ink. With 500 inked
  // pixels, up to 5 may be added and 50 removed; the floor of 2 serves very small drawings.
  return added <= std::max<std::size_t>(2, ink / 100) &&
         removed <= std::max<std::size_t>(2, ink / 10);
}

}  // namespace

key_steps key_positions(const std::vector<const indexed_image*>& pictures) {
  key_steps out;
  std::vector<std::size_t>& kept = out.positions;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Each picture is compared with all positions kept so far, not just the previous one, so a
    // return to a much earlier position is recognised too.
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
      return same_position(*pictures[k], *pictures[i]);
    });
    if (seen)
      out.returns = true;
    else
      kept.push_back(i);
  }
  if (kept.size() <= most_steps) return out;
  std::vector<std::size_t> spread;
  const std::size_t n = kept.size(), k = circle_steps;
  // With 8 positions kept, a returning sign gives 0, 2, 4, 6: the end is left out because the last
  // step leads back to the first. Otherwise the result is 0, 2, 5, 7, with both ends included and
  // the middle ones rounded.
  for (std::size_t j = 0; j < k; ++j)
    spread.push_back(kept[out.returns ? j * n / k : (j * (n - 1) + (k - 1) / 2) / (k - 1)]);
  // `kept` is a reference to out.positions, so this replaces the list in the result.
  kept = std::move(spread);
  return out;
}

std::size_t next_step(const key_steps& steps, std::size_t j) {
  const std::size_t n = steps.positions.size();
  if (j + 1 < n) return j + 1;
  // A single position has nowhere to go even when the sign returns, so it gets n, the value for no
  // next step.
  return steps.returns && n > 1 ? 0 : n;
}

namespace {

// Changed pixels lying near each other, as (x, y): `olds` are inked in the first picture alone,
// `news` in the second alone.
struct pixel_group {
  std::vector<std::pair<int, int>> olds, news;
};

constexpr int group_reach = 8;    // changed pixels this close are one hand's
constexpr int fewest_pixels = 4;  // fewer are a line's leftover, not a hand
constexpr int shift_search = 16;  // about the shift of the middles
constexpr double shortest_move = 6;

// Divides by the number of pixels, so the list must not be empty; the callers make sure of that
// beforehand.
std::pair<double, double> middle(const std::vector<std::pair<int, int>>& pixels) {
  double x = 0, y = 0;
  for (const auto& [px, py] : pixels) x += px, y += py;
  return {x / static_cast<double>(pixels.size()), y / static_cast<double>(pixels.size())};
}

// A hand is mostly moved, not redrawn: the shift that lays the most old pixels on new ones
// tells its way better than the middles, which the lines it uncovers pull about. Two hands
// that meet are one group: the old pixels the first shift leaves are tried once more.
std::vector<movement> moved(const pixel_group& g, int width, int height) {
  if (g.olds.size() < fewest_pixels || g.news.size() < fewest_pixels) return {};
  auto at = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  };
  // A map of the whole picture lets each trial shift be tested with one lookup per pixel instead
  // of a search through the list.
  std::vector<bool> is_new(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                           false);
  for (const auto& [x, y] : g.news) is_new[at(x, y)] = true;
  auto lands = [&](int x, int y, int dx, int dy) {
    return x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height &&
           is_new[at(x + dx, y + dy)];
  };
  std::vector<std::pair<int, int>> olds = g.olds, news = g.news;
  std::vector<movement> out;
  for (int hand = 0; hand < 2; ++hand) {
    if (olds.size() < fewest_pixels || news.size() < fewest_pixels) break;
    // A second hand is looked for only if at least a quarter of the old pixels are still
    // unexplained: of 100, 25 are enough and 24 are not.
    if (hand == 1 && olds.size() * 4 < g.olds.size()) break;
    const auto [ox, oy] = middle(olds);
    const auto [nx, ny] = middle(news);
    // The difference of the middles is a first guess, and the search covers 16 pixels either way
    // around it, 33 x 33 shifts.
    const int gx = static_cast<int>(std::lround(nx - ox)),
              gy = static_cast<int>(std::lround(ny - oy));
    int best = 0, best_x = 0, best_y = 0;
    // A screen drawn full is scored on a sample of its pixels, not for seconds.
    const std::size_t stride = std::max<std::size_t>(1, olds.size() / 2000);
    for (int dy = gy - shift_search; dy <= gy + shift_search; ++dy)
      for (int dx = gx - shift_search; dx <= gx + shift_search; ++dx) {
        int on = 0;
        for (std::size_t i = 0; i < olds.size(); i += stride)
          on += lands(olds[i].first, olds[i].second, dx, dy);
        // Of shifts that lay as many, the one nearest the middles'.
        const bool nearer =
            on == best && std::hypot(dx - gx, dy - gy) < std::hypot(best_x - gx, best_y - gy);
        // A tie goes to the shift closer to the first guess, so the result does not hang on the
        // scanning order when a plain shape fits equally well in several places.
        if (on > best || nearer) best = on, best_x = dx, best_y = dy;
      }
    // At least a third of the smaller set has to match: with 90 old and 60 new pixels, 20 must
    // land. Multiplying by the stride turns the sampled count back into an estimate for all
    // pixels.
    if (best * 3 * static_cast<int>(stride) <
        static_cast<int>(std::min(olds.size(), news.size()))) {
      // Without a good fit the hand was redrawn in another shape, so the middles are used instead.
      // This applies to the first pass; leftovers of the second are too uncertain and give
      // nothing.
      if (hand == 0 && std::hypot(nx - ox, ny - oy) >= shortest_move)
        out.push_back({ox, oy, nx, ny});
      break;
    }
    std::vector<std::pair<int, int>> laid, left;
    for (const auto& p : olds)
      (lands(p.first, p.second, best_x, best_y) ? laid : left).push_back(p);
    // New pixels explained by this hand are taken off the map, so the second pass cannot match
    // them again. The erase below reads the map and must follow.
    for (const auto& [x, y] : laid) is_new[at(x + best_x, y + best_y)] = false;
    std::erase_if(news,
                  [&](const std::pair<int, int>& p) { return !is_new[at(p.first, p.second)]; });
    // `laid` cannot be empty here, since the test above ends the loop when no pixel landed.
    const auto [fx, fy] = middle(laid);
    // A hand that hardly moved gets no movement, yet its pixels are still used up, so the other
    // hand can be found in the next pass.
    if (std::hypot(best_x, best_y) >= shortest_move)
      out.push_back({fx, fy, fx + best_x, fy + best_y});
    olds = std::move(left);
  }
  return out;
}

}  // namespace

std::vector<movement> movements(const indexed_image& from, const indexed_image& to) {
  // Pixels are compared by position in the vector, which has meaning only for equal sizes.
  if (from.width != to.width || from.height != to.height) return {};
  const int w = from.width, h = from.height;
  // 1 only the old position drew, 2 only the new one.
  std::vector<std::uint8_t> changed(static_cast<std::size_t>(w) * h, 0);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const bool a = from.index[i] != 0, b = to.index[i] != 0;
    // Only paper against ink counts: a pixel going from one inked colour to another is treated as
    // unchanged.
    changed[i] = a && !b ? 1 : b && !a ? 2 : 0;
  }
  std::vector<bool> grouped(changed.size(), false);
  std::vector<pixel_group> groups;
  std::vector<std::size_t> queue;
  for (std::size_t start = 0; start < changed.size(); ++start) {
    if (changed[start] == 0 || grouped[start]) continue;
    groups.emplace_back();
    pixel_group& g = groups.back();
    queue.assign(1, start);
    // Pixels are marked when they enter the queue, not when they leave it, so each enters once and
    // belongs to one group.
    grouped[start] = true;
    while (!queue.empty()) {
      const std::size_t p = queue.back();
      queue.pop_back();
      const int px = static_cast<int>(p % static_cast<std::size_t>(w)),
                py = static_cast<int>(p / static_cast<std::size_t>(w));
      (changed[p] == 1 ? g.olds : g.news).push_back({px, py});
      // Looks through the square of 8 pixels around, cut at the picture's edges, so gaps in a
      // broken line do not split a hand into several groups.
      for (int y = std::max(0, py - group_reach); y <= std::min(h - 1, py + group_reach); ++y)
        for (int x = std::max(0, px - group_reach); x <= std::min(w - 1, px + group_reach); ++x) {
          const std::size_t q = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x);
          if (changed[q] != 0 && !grouped[q]) grouped[q] = true, queue.push_back(q);
        }
    }
  }
  std::vector<std::pair<std::size_t, movement>> found;
  // A hand that left and one that appeared elsewhere, when no drawn hand moved between them.
  pixel_group apart;
  for (const pixel_group& g : groups) {
    const std::vector<movement> ms = moved(g, w, h);
    for (const movement& m : ms) found.push_back({g.olds.size() + g.news.size(), m});
    // A group that already gave a movement must not also feed `apart`, or the same hand could get
    // a second arrow.
    if (!ms.empty()) continue;
    // One-sided groups cannot match within themselves, so they are pooled: a hand that vanished
    // here may be the one that appeared far away. Groups with both kinds of pixel but no movement
    // are left out.
    if (g.news.empty() && g.olds.size() >= fewest_pixels)
      apart.olds.insert(apart.olds.end(), g.olds.begin(), g.olds.end());
    else if (g.olds.empty() && g.news.size() >= fewest_pixels)
      apart.news.insert(apart.news.end(), g.news.begin(), g.news.end());
  }
  for (const movement& m : moved(apart, w, h))
    found.push_back({apart.olds.size() + apart.news.size(), m});
  // Sorted by the number of changed pixels, largest first. The stable sort keeps equal groups in
  // the order they were found, so the same pictures give the same arrows.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<movement> out;
  for (std::size_t i = 0; i < found.size() && i < 2; ++i) out.push_back(found[i].second);
  return out;
}

void draw_arrow(indexed_image& image, const movement& m, int width, int shortest,
                std::uint8_t colour, std::uint8_t background, const crop_box& box) {
  double x0 = m.from_x, y0 = m.from_y, x1 = m.to_x, y1 = m.to_y;
  const double length = std::hypot(x1 - x0, y1 - y0);
  // Without a length there is no direction, and the division below would be by zero.
  if (length <= 0) return;
  const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
  // A short move is lengthened equally at both ends: from x 10 to 14 with `shortest` 40, the
  // middle is 12 and the arrow runs from -8 to 32, before it is fitted into the box.
  if (length < shortest) {
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2, half = shortest / 2.0;
    x0 = mx - ux * half, y0 = my - uy * half, x1 = mx + ux * half, y1 = my + uy * half;
  }
  // Both ends inside the box, short of its edges by the line's width: a head cut off would
  // leave no way to read.
  const double inset = width, left = box.x + inset, right = box.x + box.width - 1 - inset;
  const double top = box.y + inset, bottom = box.y + box.height - 1 - inset;
  if (left > right || top > bottom) return;
  // Pulls a point back along the line to the other end until it is within the limits, so the line
  // keeps its slant. From 50 to 110 with a limit of 95, t is 45 / 60 = 0.75 and the point stops at
  // 95.
  auto inside = [&](double& x, double& y, double towards_x, double towards_y) {
    double t = 1;
    auto limit = [&](double from, double to, double low, double high) {
      if (to < low && from != to) t = std::min(t, (from - low) / (from - to));
      if (to > high && from != to) t = std::min(t, (high - from) / (to - from));
    };
    limit(towards_x, x, left, right);
    limit(towards_y, y, top, bottom);
    x = towards_x + (x - towards_x) * std::max(0.0, t),
    y = towards_y + (y - towards_y) * std::max(0.0, t);
  };
  // The tail is clamped first because `inside` measures from it and needs a starting point within
  // the limits.
  x0 = std::clamp(x0, left, right), y0 = std::clamp(y0, top, bottom);
  inside(x1, y1, x0, y0);
  // After fitting, too little may be left to show a shaft and a head, so nothing is drawn.
  if (std::hypot(x1 - x0, y1 - y0) < 2.0 * width) return;
  auto dot = [&](double x, double y) {
    const int dx = static_cast<int>(std::lround(x)) - width / 2,
              dy = static_cast<int>(std::lround(y)) - width / 2;
    for (int py = std::max({dy, box.y, 0});
         py < std::min({dy + width, box.y + box.height, image.height}); ++py)
      for (int px = std::max({dx, box.x, 0});
           px < std::min({dx + width, box.x + box.width, image.width}); ++px) {
        std::uint8_t& v =
            image.index[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(px)];
        // Painting background pixels alone makes the arrow seem to pass behind the figure. Dots of
        // the arrow may overlap freely for the same reason.
        if (v == background) v = colour;
      }
  };
  auto stroke = [&](double ax, double ay, double bx, double by) {
    // About one dot per pixel of length leaves no gaps, and the minimum of 1 avoids dividing by
    // zero.
    const int steps = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay)));
    for (int i = 0; i <= steps; ++i) dot(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps);
  };
  stroke(x0, y0, x1, y1);
  // The head's strokes take at most half the arrow, so a short one still shows some shaft.
  const double head = std::min(8.0 * width, std::hypot(x1 - x0, y1 - y0) / 2);
  const double angle = std::atan2(uy, ux);
  // 2.6 radians is about 149 degrees from the arrow's direction, so both strokes run backwards
  // from the tip, one on each side.
  for (const double side : {2.6, -2.6})
    stroke(x1, y1, x1 + head * std::cos(angle + side), y1 + head * std::sin(angle + side));
}

void shrink_into(indexed_image& into, const crop_box& box, const indexed_image& from,
                 const crop_box& area) {
  // A box reaching outside `into` is refused as a whole, not clipped, so the writes below need no
  // checks of their own.
  if (box.x < 0 || box.y < 0 || box.x + box.width > into.width || box.y + box.height > into.height)
    return;
  for (int y = 0; y < box.height; ++y) {
    // Neighbouring ranges meet without gap or overlap: 10 rows put into 4 are read as 0-1, 2-4,
    // 5-6 and 7-9. When enlarging, a range could be empty, so the end is raised to cover at least
    // one row.
    const int sy0 = area.y + static_cast<int>(static_cast<long>(y) * area.height / box.height);
    const int sy1 = std::max(
        sy0 + 1, area.y + static_cast<int>(static_cast<long>(y + 1) * area.height / box.height));
    for (int x = 0; x < box.width; ++x) {
      const int sx0 = area.x + static_cast<int>(static_cast<long>(x) * area.width / box.width);
      const int sx1 = std::max(
          sx0 + 1, area.x + static_cast<int>(static_cast<long>(x + 1) * area.width / box.width));
      std::uint8_t v = 0;
      for (int sy = sy0; sy < std::min(sy1, from.height); ++sy)
        for (int sx = sx0; sx < std::min(sx1, from.width); ++sx)
          v = std::max(
              v, from.index[static_cast<std::size_t>(sy) * static_cast<std::size_t>(from.width) +
                            static_cast<std::size_t>(sx)]);
      into.index[static_cast<std::size_t>(box.y + y) * static_cast<std::size_t>(into.width) +
                 static_cast<std::size_t>(box.x + x)] = v;
    }
  }
}

int strip_columns(int pictures, int picture_width, int gap, int most) {
  // A row has one gap more than it has pictures, hence the gap taken off first. Pictures 640 wide
  // with gaps of 16 give 16368 / 656 = 24, which is 15760 pixels; a 25th would make 16416.
  const int fit = (largest_side - gap) / std::max(1, picture_width + gap);
  // At least one column is returned even when nothing fits or there are no pictures, since the
  // layout divides by the result.
  return std::max(1, std::min({pictures, fit, most > 0 ? most : pictures}));
}

namespace {

// Everything but `count`, `columns` and `rows` is in pixels of the finished, scaled strip.
struct strip_layout {
  int picture_w, picture_h, gap, count, columns, rows, word_h, width, height;
};

strip_layout lay_out_strip(const recording& r, int count, const picture_options& o) {
  strip_layout l{};
  // The first frame stands for all of them: the cells have one common size, so frames are expected
  // to share their height and to be as wide as the screen.
  const int screen_h = r.frames.empty() ? screen::height : r.frames[0].image.height;
  l.picture_w = screen::width * o.scale;
  // Counting the rows of source_rows gives the very height `scaled` will produce, including the
  // rounding of tall pictures.
  l.picture_h = static_cast<int>(
      source_rows(screen_h + (o.screen_text ? 0 : word_band_height(r.word)), o).size());
  l.gap = 8 * o.scale;
  l.count = count;
  l.columns = strip_columns(count, l.picture_w, l.gap, o.most_columns);
  // Rounded up, so a last row that is not full still counts: 7 pictures in 3 columns take 3 rows.
  l.rows = (count + l.columns - 1) / l.columns;
  // Without the screen's texts each picture carries the word already.
  l.word_h = o.screen_text ? 8 * o.scale + l.gap : 0;
  l.width = l.columns * l.picture_w + (l.columns + 1) * l.gap;
  // A long word may be wider than the pictures; the strip then grows to hold it with a gap on each
  // side.
  if (o.screen_text) l.width = std::max(l.width, text_width(r.word, o.scale) + 2 * l.gap);
  l.height = l.rows * (l.picture_h + l.gap) + l.gap + l.word_h;
  return l;
}

}  // namespace

namespace {

// The pictures a strip shows, in order, and how its steps follow each other.
std::vector<const recorded_frame*> strip_frames(const recording& r, const picture_options& o,
                                                key_steps* steps = nullptr) {
  const std::vector<const recorded_frame*> standing = standing_frames(r);
  // Here `steps` is left as the caller passed it, so it means something only when o.steps is set.
  if (!o.steps) return standing;
  std::vector<const indexed_image*> pictures;
  for (const recorded_frame* f : standing) pictures.push_back(&f->image);
  const key_steps keys = key_positions(pictures);
  std::vector<const recorded_frame*> out;
  // The kept positions are indexes into `standing`, not into r.frames.
  for (const std::size_t i : keys.positions) out.push_back(standing[i]);
  if (steps) *steps = keys;
  return out;
}

}  // namespace

int strip_pictures(const recording& r, const picture_options& o) {
  return static_cast<int>(strip_frames(r, o).size());
}

// Goes through the same choice of frames and the same layout as sign_strip, so a change to either
// reaches both. No pixels are drawn, but with `steps` the frames are still compared.
std::pair<int, int> strip_size(const recording& r, const picture_options& o) {
  const strip_layout l = lay_out_strip(r, strip_pictures(r, o), o);
  return {l.width, l.height};
}

indexed_image sign_strip(const recording& r, const picture_options& o) {
  key_steps steps;
  const std::vector<const recorded_frame*> frames = strip_frames(r, o, &steps);
  const int count = static_cast<int>(frames.size());
  const strip_layout l = lay_out_strip(r, count, o);
  indexed_image strip;
  strip.width = l.width;
  strip.height = l.height;
  strip.index.assign(static_cast<std::size_t>(strip.width) * strip.height, 0);
  for (int i = 0; i < l.count; ++i) {
    const recorded_frame& f = *frames[static_cast<std::size_t>(i)];
    const indexed_image picture = scaled(sign_picture(r, f, o), o);
    if (i == 0) strip.palette = picture.palette;
    // Cells fill row by row: with 3 columns, picture 4 goes to column 1 of row 1.
    const int x = l.gap + i % l.columns * (l.picture_w + l.gap),
              y = l.gap + i / l.columns * (l.picture_h + l.gap);
    paste(strip, picture, x, y);
    const std::size_t next = next_step(steps, static_cast<std::size_t>(i));
    // o.steps has to be tested as well: without it `steps` is empty and next_step returns 0, which
    // would pass for a real frame.
    if (!o.steps || next >= frames.size()) continue;
    // Over the figure, not the word under it.
    const double kx = o.scale, ky = o.tall ? o.scale * 6.0 / 5.0 : o.scale;
    const crop_box figure{x, y, f.image.width * o.scale, static_cast<int>(f.image.height * ky)};
    // Movements are found in the unscaled frames, without the word, and then converted. Adding 0.5
    // aims at the middle of a screen pixel: at scale 2, x 10 becomes 21 within its cell.
    for (const movement& m : movements(f.image, frames[next]->image))
      draw_arrow(strip,
                 {x + (m.from_x + 0.5) * kx, y + (m.from_y + 0.5) * ky, x + (m.to_x + 0.5) * kx,
                  y + (m.to_y + 0.5) * ky},
                 2 * o.scale, l.picture_w / 8, 3, 0, figure);
  }
  // The word goes below the last row of pictures, in the space the layout reserved through word_h.
  if (o.screen_text)
    write_text(strip, (strip.width - text_width(r.word, o.scale)) / 2,
               l.rows * (l.picture_h + l.gap) + l.gap, r.word, o.scale, 3);
  return strip;
}

}  // namespace kolvari
