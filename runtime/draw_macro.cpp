#include "runtime/draw_macro.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kolvari {

// What lies outside the language is skipped, never guessed at: the reader says what it is,
// and the interpreter passes over it (an unknown character on its own, so a stray number
// after it goes digit by digit; a command whose number is missing or out of range after what
// it read). Numbers saturate at a million and the pen is kept within 1e8 pixels of the
// screen, so no text can overflow, hang or write outside the screen.

namespace {

constexpr double pen_limit = 1e8;

// The interpreter runs commands and never points at them: it reads without places.
using command_reader = basic_draw_reader<false>;

// floor(v + 0.5) without a library call; v is within the pen limit.
long to_pixel(double v) {
  const double h = v + 0.5;
  const auto i = static_cast<long>(h);
  return static_cast<double>(i) > h ? i - 1 : i;
}

struct target {
  screen& s;
  std::vector<std::uint32_t>* written;
  shape_cache* cache;
  bool mirrored = false;
  draw_changes* changes = nullptr;
  std::size_t* passed_over = nullptr;
  shape_cache::entry* recording = nullptr;  // lines go here, uncut, instead of on the screen
  double reach = 0;                         // how far from the origin a recording went
  int angle = 0;                            // the angle cos_a and sin_a belong to
  double cos_a = 1, sin_a = 0;
};

// Positions keep 1/1024 pixel: sums of such values are exact, so a picture moved by whole
// pixels sets the same pixels moved by as much.
constexpr double grid = 1024;
constexpr double record_limit = 30000;  // a shape reaching further is drawn without the cache

// Pixel i of a line (0 at its start) steps once along the major axis and moves
// floor((2 i minor + major) / (2 major)) along the minor one: a function of the two ends
// alone, so a line redrawn in colour 0 covers exactly its pixels, clipped or not.
struct line_walk {
  std::int64_t x0, y0, sx, sy, major, minor;
  bool x_major;
  std::int64_t minor_at(std::int64_t i) const {
    return major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
  }
  std::int64_t x(std::int64_t i) const { return x0 + sx * (x_major ? i : minor_at(i)); }
  std::int64_t y(std::int64_t i) const { return y0 + sy * (x_major ? minor_at(i) : i); }
};

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Narrows [lo, hi] to the i whose major coordinate, start + step * i, lies in [0, limit].
void clip_major(std::int64_t& lo, std::int64_t& hi, std::int64_t start, std::int64_t step,
                std::int64_t limit) {
  lo = std::max(lo, step > 0 ? -start : start - limit);
  hi = std::min(hi, step > 0 ? limit - start : start);
}

// Narrows [lo, hi] to the i whose minor coordinate, start + step * minor_at(i), lies in
// [0, limit]: minor_at(i) = floor((2 i minor + major) / (2 major)) is monotone, so the bounds
// on it become bounds on i.
void clip_minor(std::int64_t& lo, std::int64_t& hi, const line_walk& w, std::int64_t start,
                std::int64_t step, std::int64_t limit) {
  const std::int64_t least = step > 0 ? -start : start - limit;  // bounds on minor_at(i)
  const std::int64_t most = step > 0 ? limit - start : start;
  if (w.minor == 0) {
    if (least > 0 || most < 0) hi = lo - 1;
    return;
  }
  // minor_at(i) >= k  <=>  i >= ceil((2 major k - major) / (2 minor))
  lo = std::max(lo, ceil_div(2 * w.major * least - w.major, 2 * w.minor));
  hi = std::min(hi, ceil_div(2 * w.major * (most + 1) - w.major, 2 * w.minor) - 1);
}

bool on_screen(long x, long y) {
  return x >= 0 && x < screen::width && y >= 0 && y < screen::height;
}

// A shape is copied only to a start pixel within a screen's size of the screen, so of its
// pixels only those within twice that of the start can ever be seen: the rest are not
// remembered.
constexpr std::int64_t reach_x = 2 * screen::width - 1, reach_y = 2 * screen::height - 1;
constexpr std::size_t most_shape_pixels = shape_cache::most_bytes / 4 / (3 * sizeof(std::int32_t));

void record_line(target& t, const line_walk& w) {
  shape_cache::entry& e = *t.recording;
  std::int64_t lo = 0, hi = w.major;
  if (w.x_major) {
    clip_major(lo, hi, w.x0 + reach_x, w.sx, 2 * reach_x);
    clip_minor(lo, hi, w, w.y0 + reach_y, w.sy, 2 * reach_y);
  } else {
    clip_major(lo, hi, w.y0 + reach_y, w.sy, 2 * reach_y);
    clip_minor(lo, hi, w, w.x0 + reach_x, w.sx, 2 * reach_x);
  }
  if (lo > hi) return;
  if (e.xs.size() + static_cast<std::size_t>(hi - lo + 1) > most_shape_pixels) {
    t.reach = std::numeric_limits<double>::infinity();  // too big to remember: interpreted
    return;
  }
  const std::int64_t den = 2 * std::max<std::int64_t>(w.major, 1), rise = 2 * w.minor;
  std::int64_t x = w.x(lo), y = w.y(lo),
               rem = lo == 0 ? w.major : (2 * lo * w.minor + w.major) % den;
  for (std::int64_t i = lo; i <= hi; ++i) {
    e.xs.push_back(static_cast<std::int32_t>(x));
    e.ys.push_back(static_cast<std::int32_t>(y));
    (w.x_major ? x : y) += w.x_major ? w.sx : w.sy;
    rem += rise;
    if (rem >= den) {
      rem -= den;
      (w.x_major ? y : x) += w.x_major ? w.sy : w.sx;
    }
  }
}

void draw_line(target& t, long x0, long y0, long x1, long y1, int colour) {
  // The walk between mirrored ends is the mirror of the walk: only the x step turns.
  if (t.mirrored && !t.recording) x0 = screen::width - 1 - x0, x1 = screen::width - 1 - x1;
  const std::int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const line_walk w{
      x0, y0, x1 >= x0 ? 1 : -1, y1 >= y0 ? 1 : -1, std::max(dx, dy), std::min(dx, dy), dx >= dy};
  if (t.recording) return record_line(t, w);
  std::int64_t lo = 0, hi = w.major;
  if (std::max(x0, x1) < 0 || std::min(x0, x1) >= screen::width || std::max(y0, y1) < 0 ||
      std::min(y0, y1) >= screen::height)
    return;
  if (!on_screen(x0, y0) || !on_screen(x1, y1)) {
    if (w.x_major) {
      clip_major(lo, hi, x0, w.sx, screen::width - 1);
      clip_minor(lo, hi, w, y0, w.sy, screen::height - 1);
    } else {
      clip_major(lo, hi, y0, w.sy, screen::height - 1);
      clip_minor(lo, hi, w, x0, w.sx, screen::width - 1);
    }
    if (lo > hi) return;
  }
  // The same walk as minor_at, kept as a quotient and a remainder.
  const std::int64_t den = 2 * std::max<std::int64_t>(w.major, 1);
  std::int64_t rem = lo == 0 ? w.major : (2 * lo * w.minor + w.major) % den;
  const std::int64_t major_step = w.x_major ? w.sx : w.sy * screen::width;
  const std::int64_t minor_step = w.x_major ? w.sy * screen::width : w.sx;
  std::int64_t at = lo == 0 ? y0 * screen::width + x0 : w.y(lo) * screen::width + w.x(lo);
  std::uint8_t* px = t.s.pixels_for_drawing().data();
  const auto c = static_cast<std::uint8_t>(colour);
  const std::int64_t rise = 2 * w.minor;
  std::vector<std::uint32_t>* const written = t.written;  // a byte store may alias the member
  draw_changes* const changes = t.changes;
  for (std::int64_t i = lo; i <= hi; ++i) {
    if (changes) changes->note(static_cast<std::uint32_t>(at), px[at], c);
    px[at] = c;
    if (written) written->push_back(static_cast<std::uint32_t>(at));
    at += major_step;
    rem += rise;
    if (rem >= den) {
      rem -= den;
      at += minor_step;
    }
  }
}

void set_turn(target& t, int angle) {
  t.angle = angle;
  const int a = ((angle % 360) + 360) % 360;
  switch (a) {  // exact for the right angles, so half-pixel positions stay exact
    case 0:
      t.cos_a = 1, t.sin_a = 0;
      return;
    case 90:
      t.cos_a = 0, t.sin_a = 1;
      return;
    case 180:
      t.cos_a = -1, t.sin_a = 0;
      return;
    case 270:
      t.cos_a = 0, t.sin_a = -1;
      return;
    default: {
      const double r = a * (3.14159265358979323846 / 180.0);
      t.cos_a = std::cos(r);
      t.sin_a = std::sin(r);
    }
  }
}

void move_to(target& t, pen& p, double nx, double ny, bool draw) {
  nx = std::clamp(nx, -pen_limit, pen_limit);
  ny = std::clamp(ny, -pen_limit, pen_limit);
  if (t.recording) t.reach = std::max({t.reach, std::fabs(nx), std::fabs(ny)});
  if (draw) draw_line(t, to_pixel(p.x), to_pixel(p.y), to_pixel(nx), to_pixel(ny), p.colour);
  p.x = nx;
  p.y = ny;
}

void run(target& t, pen& p, command_reader& r);

void interpret_shape(target& t, pen& p, const std::string& shape) {
  command_reader r(shape);
  run(t, p, r);
}

// Shapes of direction moves, blank moves, scales and turns only: they set pixels relative to
// where they start, in the colour of the pen.
bool movable(const std::string& shape) {
  command_reader r(shape);
  for (draw_command c; r.next(c);) {
    switch (c.op) {
      case draw_op::move:
      case draw_op::blank:
      case draw_op::scale:
      case draw_op::turn:
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Orders the pixels row by row (they all take one colour, so order does not matter on the
// screen) so that a shape cut by the screen edge visits only its rows on the screen.
void sort_by_rows(shape_cache::entry& e) {
  if (e.xs.empty()) return;
  e.left = *std::min_element(e.xs.begin(), e.xs.end());
  e.right = *std::max_element(e.xs.begin(), e.xs.end());
  e.top = *std::min_element(e.ys.begin(), e.ys.end());
  e.bottom = *std::max_element(e.ys.begin(), e.ys.end());
  e.row_starts.assign(static_cast<std::size_t>(e.bottom - e.top + 2), 0);
  for (std::int32_t y : e.ys) ++e.row_starts[static_cast<std::size_t>(y - e.top + 1)];
  for (std::size_t r = 1; r < e.row_starts.size(); ++r) e.row_starts[r] += e.row_starts[r - 1];
  std::vector<std::uint32_t> next(e.row_starts.begin(), e.row_starts.end() - 1);
  std::vector<std::int32_t> xs(e.xs.size()), ys(e.ys.size());
  for (std::size_t i = 0; i < e.xs.size(); ++i) {
    const std::uint32_t at = next[static_cast<std::size_t>(e.ys[i] - e.top)]++;
    xs[at] = e.xs[i];
    ys[at] = e.ys[i];
  }
  e.xs = std::move(xs);
  e.ys = std::move(ys);
  e.offsets.reserve(e.xs.size());
  for (std::size_t i = 0; i < e.xs.size(); ++i)
    e.offsets.push_back(e.ys[i] * screen::width + e.xs[i]);
}

void copy_shape(target& t, pen& p, const shape_cache::entry& e, long ix, long iy) {
  std::uint8_t* px = t.s.pixels_for_drawing().data();
  const auto c = static_cast<std::uint8_t>(p.colour);
  std::vector<std::uint32_t>* const written = t.written;
  draw_changes* const changes = t.changes;
  if (e.xs.empty()) {
    // a shape of blank moves: only the pen moves
  } else if (t.mirrored) {
    for (std::size_t i = 0; i < e.xs.size(); ++i) {
      const long x = screen::width - 1 - (ix + e.xs[i]), y = iy + e.ys[i];
      if (!on_screen(x, y)) continue;
      const auto at = static_cast<std::uint32_t>(y * screen::width + x);
      if (changes) changes->note(at, px[at], c);
      px[at] = c;
      if (written) written->push_back(at);
    }
  } else if (ix + e.left >= 0 && ix + e.right < screen::width && iy + e.top >= 0 &&
             iy + e.bottom < screen::height) {
    std::uint8_t* const base = px + iy * screen::width + ix;
    if (changes) {
      const auto origin = static_cast<std::uint32_t>(iy * screen::width + ix);
      for (const std::int32_t off : e.offsets) {
        changes->note(origin + static_cast<std::uint32_t>(off), base[off], c);
        base[off] = c;
      }
    } else {
      for (const std::int32_t off : e.offsets) base[off] = c;
    }
    if (written)
      for (const std::int32_t off : e.offsets)
        written->push_back(static_cast<std::uint32_t>(iy * screen::width + ix + off));
  } else {  // only the rows on the screen, and in them the pixels on it
    const long first = std::max<long>(e.top, -iy),
               last = std::min<long>(e.bottom, screen::height - 1 - iy);
    const std::size_t from =
        first > last ? 0 : e.row_starts[static_cast<std::size_t>(first - e.top)];
    const std::size_t to =
        first > last ? 0 : e.row_starts[static_cast<std::size_t>(last - e.top + 1)];
    for (std::size_t i = from; i < to; ++i) {
      const long x = ix + e.xs[i];
      if (static_cast<unsigned long>(x) >= screen::width) continue;
      const auto at = static_cast<std::uint32_t>((iy + e.ys[i]) * screen::width + x);
      if (changes) changes->note(at, px[at], c);
      px[at] = c;
      if (written) written->push_back(at);
    }
  }
  p.x = static_cast<double>(ix) + e.end_x;
  p.y = static_cast<double>(iy) + e.end_y;
  p.scale = e.scale;
  p.angle = e.angle;
  p.blank = e.blank;
}

void run_shape(target& t, pen& p, const std::string& shape) {
  shape_cache* cache = t.cache;
  const double fx = std::floor(p.x), fy = std::floor(p.y);
  if (!cache || t.recording || fx < -screen::width || fx >= 2 * screen::width ||
      fy < -screen::height || fy >= 2 * screen::height)
    return interpret_shape(t, p, shape);
  const int sub_x = static_cast<int>((p.x - fx) * grid),
            sub_y = static_cast<int>((p.y - fy) * grid);
  if (sub_x != (p.x - fx) * grid || sub_y != (p.y - fy) * grid)  // off the grid: placed by hand
    return interpret_shape(t, p, shape);
  const int state[] = {p.scale, p.angle, p.blank, sub_x, sub_y};
  std::string& key = cache->key;
  key.assign(shape);
  key.append(reinterpret_cast<const char*>(state), sizeof state);
  auto found = cache->entries.find(key);
  if (found == cache->entries.end()) {
    // Drawn once near the origin, uncut, to learn its pixels.
    shape_cache::entry e;
    e.interpreted = !movable(shape);
    pen near = p;
    near.x -= fx;
    near.y -= fy;
    if (!e.interpreted) {
      t.recording = &e;
      t.reach = 0;
      interpret_shape(t, near, shape);
      t.recording = nullptr;
      e.interpreted = t.reach > record_limit;
      if (e.interpreted) e.xs = {}, e.ys = {};
    }
    sort_by_rows(e);
    e.end_x = near.x, e.end_y = near.y;
    e.scale = near.scale, e.angle = near.angle, e.blank = near.blank;
    const std::size_t bytes =
        key.size() + sizeof e +
        (e.xs.size() + e.ys.size() + e.offsets.size() + e.row_starts.size()) * 4;
    if (cache->entries.size() >= shape_cache::most_entries ||
        cache->bytes + bytes > shape_cache::most_bytes) {
      cache->entries.clear();
      cache->bytes = 0;
    }
    cache->bytes += bytes;
    found = cache->entries.emplace(key, std::move(e)).first;
  }
  if (found->second.interpreted) return interpret_shape(t, p, shape);
  copy_shape(t, p, found->second, static_cast<long>(fx), static_cast<long>(fy));
}

void direction_move(target& t, pen& p, int ux, int uy, long count) {
  const double unit = static_cast<double>(count) * p.scale / 4.0;
  double dx = ux * unit, dy = uy * unit;
  if (p.angle != 0) {
    if (p.angle != t.angle) set_turn(t, p.angle);
    const double tx = dx * t.cos_a + dy * t.sin_a;
    dy = static_cast<double>(to_pixel((-dx * t.sin_a + dy * t.cos_a) * grid)) / grid;
    dx = static_cast<double>(to_pixel(tx * grid)) / grid;
  }
  move_to(t, p, p.x + dx, p.y + dy, !p.blank);
  p.blank = false;
}

void run(target& t, pen& p, command_reader& r) {
  for (draw_command c; r.next(c);) {
    switch (c.op) {
      case draw_op::move:
        direction_move(t, p, c.dx, c.dy, c.count);
        break;
      case draw_op::blank:
        p.blank = true;
        break;
      case draw_op::line_to:  // B before it carries the pen without a line
        move_to(t, p, c.x, c.y, !p.blank);
        p.blank = false;
        break;
      case draw_op::colour:
        p.colour = static_cast<int>(c.value);
        break;
      case draw_op::scale:
        p.scale = static_cast<int>(c.value);
        break;
      case draw_op::turn:
        p.angle = static_cast<int>(c.value);
        break;
      case draw_op::shape:
        run_shape(t, p, *c.shape);
        break;
      case draw_op::skipped:
        if (t.passed_over) ++*t.passed_over;
        break;
    }
  }
}

}  // namespace

long round_reference(float value) {
  const double v = std::clamp(static_cast<double>(value), -pen_limit, pen_limit);
  return std::isnan(v) ? 0 : static_cast<long>(std::lround(v));
}

std::string macro_text::resolved() const {
  std::string out;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const macro_piece& p = pieces_[i];
    switch (p.what()) {
      case macro_piece::kind::literal: {
        std::string_view lit = p.literal();
        const bool before_ref =
            i + 1 < pieces_.size() && pieces_[i + 1].what() != macro_piece::kind::literal;
        if (before_ref) {  // drop the X or = that introduces the reference
          const auto last = lit.find_last_not_of(' ');
          if (last != std::string_view::npos) {
            const char c = lit[last];
            const bool introduces = pieces_[i + 1].what() == macro_piece::kind::shape
                                        ? (c == 'X' || c == 'x')
                                        : c == '=';
            if (introduces) lit = lit.substr(0, last);
          }
        }
        out += lit;
        break;
      }
      case macro_piece::kind::shape:
        out += p.shape();
        break;
      case macro_piece::kind::number:
        out += std::to_string(round_reference(p.number()));
        break;
    }
  }
  return out;
}

void run_draw_macro(screen& s, pen& p, const macro_text& text, std::vector<std::uint32_t>* written,
                    shape_cache* cache, bool mirrored, draw_changes* changes,
                    std::size_t* passed_over) {
  const auto& pieces = text.pieces();
  command_reader r(pieces.data(), pieces.data() + pieces.size());
  target t{s, written, cache, mirrored, changes, passed_over};
  run(t, p, r);
}

}  // namespace kolvari
