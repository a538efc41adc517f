#include "runtime/draw_macro.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kolvari {

// What lies outside the language is skipped, never guessed at: an unknown character is
// dropped on its own (so a stray number after it is dropped digit by digit), a command whose
// number is missing or out of range (C above 3, S above 255, M with a signed or missing
// coordinate) is dropped after what it read, an X not followed by a reference is dropped,
// numbers saturate at a million and the pen is kept within 1e8 pixels of the screen, so no
// text can overflow, hang or write outside the screen.

namespace {

constexpr int end_token = -1;
constexpr int shape_token = 256;
constexpr int number_token = 257;
constexpr long number_limit = 1'000'000;
constexpr double pen_limit = 1e8;

class reader {
 public:
  explicit reader(const std::vector<macro_piece>& pieces) : pieces_(pieces) {}

  // The next character (0-255), a reference token, or end_token; blanks are skipped.
  int peek() {
    for (;;) {
      if (piece_ >= pieces_.size()) return end_token;
      const macro_piece& p = pieces_[piece_];
      if (p.what() == macro_piece::kind::shape) return shape_token;
      if (p.what() == macro_piece::kind::number) return number_token;
      if (pos_ >= p.literal().size()) {
        ++piece_;
        pos_ = 0;
        continue;
      }
      const char c = p.literal()[pos_];
      if (c == ' ') {
        ++pos_;
        continue;
      }
      return static_cast<unsigned char>(c);
    }
  }
  const macro_piece& current() const { return pieces_[piece_]; }
  void advance() {
    if (pieces_[piece_].what() == macro_piece::kind::literal) {
      ++pos_;
    } else {
      ++piece_;
      pos_ = 0;
    }
  }
  std::optional<long> number() {
    int c = peek();
    if (c < '0' || c > '9') return std::nullopt;
    long n = 0;
    while (c >= '0' && c <= '9') {
      n = std::min(number_limit, n * 10 + (c - '0'));
      advance();
      c = peek_here();
    }
    return n;
  }

 private:
  // Digits of one number stand together: a blank ends the number.
  int peek_here() const {
    if (piece_ >= pieces_.size()) return end_token;
    const macro_piece& p = pieces_[piece_];
    if (p.what() != macro_piece::kind::literal || pos_ >= p.literal().size()) return end_token;
    return static_cast<unsigned char>(p.literal()[pos_]);
  }

  const std::vector<macro_piece>& pieces_;
  std::size_t piece_ = 0, pos_ = 0;
};

long to_pixel(double v) { return static_cast<long>(std::floor(v + 0.5)); }

// i along the major axis -> offset on the minor axis, rounded; the same for every call with
// the same ends, so a line redrawn in colour 0 covers exactly its pixels.
struct line_walk {
  std::int64_t x0, y0, sx, sy, major, minor;
  bool x_major;
  std::int64_t minor_at(std::int64_t i) const {
    return major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
  }
  std::int64_t x(std::int64_t i) const { return x0 + sx * (x_major ? i : minor_at(i)); }
  std::int64_t y(std::int64_t i) const { return y0 + sy * (x_major ? minor_at(i) : i); }
};

// Smallest i in [lo, hi] with pred true, for pred false...true; hi + 1 if none.
template <class Pred>
std::int64_t first_true(std::int64_t lo, std::int64_t hi, Pred pred) {
  std::int64_t a = lo, b = hi + 1;
  while (a < b) {
    const std::int64_t m = a + (b - a) / 2;
    if (pred(m)) b = m;
    else a = m + 1;
  }
  return a;
}

// Narrows [lo, hi] to the i whose coordinate c(i), monotone in i, lies in [0, limit].
template <class Coord>
void clip(std::int64_t& lo, std::int64_t& hi, std::int64_t limit, int direction, Coord c) {
  if (lo > hi) return;
  if (direction >= 0) {
    lo = first_true(lo, hi, [&](std::int64_t i) { return c(i) >= 0; });
    hi = first_true(lo, hi, [&](std::int64_t i) { return c(i) > limit; }) - 1;
  } else {
    lo = first_true(lo, hi, [&](std::int64_t i) { return c(i) <= limit; });
    hi = first_true(lo, hi, [&](std::int64_t i) { return c(i) < 0; }) - 1;
  }
}

void draw_line(screen& s, long x0, long y0, long x1, long y1, int colour) {
  const std::int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  line_walk w{x0, y0, x1 >= x0 ? 1 : -1, y1 >= y0 ? 1 : -1, std::max(dx, dy), std::min(dx, dy),
              dx >= dy};
  std::int64_t lo = 0, hi = w.major;
  clip(lo, hi, screen::width - 1, static_cast<int>(w.sx), [&](std::int64_t i) { return w.x(i); });
  clip(lo, hi, screen::height - 1, static_cast<int>(w.sy), [&](std::int64_t i) { return w.y(i); });
  if (lo > hi) return;
  auto& px = s.pixels_for_drawing();
  const auto c = static_cast<std::uint8_t>(colour);
  for (std::int64_t i = lo; i <= hi; ++i) px[w.y(i) * screen::width + w.x(i)] = c;
}

struct direction {
  char letter;
  int dx, dy;
};
constexpr direction directions[] = {{'U', 0, -1}, {'D', 0, 1},  {'L', -1, 0}, {'R', 1, 0},
                                    {'E', 1, -1}, {'F', 1, 1},  {'G', -1, 1}, {'H', -1, -1}};

void turn(double& dx, double& dy, int angle) {
  const int a = ((angle % 360) + 360) % 360;
  double c, s;
  switch (a) {  // exact for the right angles, so half-pixel positions stay exact
    case 0: return;
    case 90: c = 0, s = 1; break;
    case 180: c = -1, s = 0; break;
    case 270: c = 0, s = -1; break;
    default: {
      const double r = a * (3.14159265358979323846 / 180.0);
      c = std::cos(r);
      s = std::sin(r);
    }
  }
  const double tx = dx * c + dy * s;
  const double ty = -dx * s + dy * c;
  dx = tx;
  dy = ty;
}

void move_to(screen& s, pen& p, double nx, double ny, bool draw) {
  nx = std::clamp(nx, -pen_limit, pen_limit);
  ny = std::clamp(ny, -pen_limit, pen_limit);
  if (draw) draw_line(s, to_pixel(p.x), to_pixel(p.y), to_pixel(nx), to_pixel(ny), p.colour);
  p.x = nx;
  p.y = ny;
}

void run(screen& s, pen& p, reader& r);

void run_shape(screen& s, pen& p, const std::string& shape) {
  const std::vector<macro_piece> one{macro_piece(std::string_view(shape))};
  reader r(one);
  run(s, p, r);
}

std::optional<double> coordinate(reader& r) {
  if (r.peek() == '=') {
    r.advance();
    if (r.peek() != number_token) return std::nullopt;
    const double v = static_cast<double>(round_reference(r.current().number()));
    r.advance();
    return v;
  }
  if (auto n = r.number()) return static_cast<double>(*n);
  return std::nullopt;
}

void run(screen& s, pen& p, reader& r) {
  for (int c = r.peek(); c != end_token; c = r.peek()) {
    if (c == shape_token) {  // a shape standing alone is the whole text
      const std::string& shape = r.current().shape();
      r.advance();
      run_shape(s, p, shape);
      continue;
    }
    r.advance();
    if (c == number_token) continue;
    const char cmd = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    switch (cmd) {
      case 'U': case 'D': case 'L': case 'R': case 'E': case 'F': case 'G': case 'H': {
        const direction* d = std::find_if(std::begin(directions), std::end(directions),
                                          [&](const direction& e) { return e.letter == cmd; });
        const double n = static_cast<double>(r.number().value_or(1));
        double dx = d->dx * n * p.scale / 4.0, dy = d->dy * n * p.scale / 4.0;
        turn(dx, dy, p.angle);
        move_to(s, p, p.x + dx, p.y + dy, !p.blank);
        p.blank = false;
        break;
      }
      case 'B': p.blank = true; break;
      case 'M': {
        const auto x = coordinate(r);
        if (!x || r.peek() != ',') break;
        r.advance();
        const auto y = coordinate(r);
        if (y) move_to(s, p, *x, *y, true);
        break;
      }
      case 'C': {
        const auto n = r.number();
        if (n && *n <= 3) p.colour = static_cast<int>(*n);
        break;
      }
      case 'S': {
        const auto n = r.number();
        if (n && *n <= 255) p.scale = static_cast<int>(*n);
        break;
      }
      case 'T': {
        if (r.peek() != 'A' && r.peek() != 'a') break;
        r.advance();
        int sign = 1;
        if (r.peek() == '+' || r.peek() == '-') {
          sign = r.peek() == '-' ? -1 : 1;
          r.advance();
        }
        if (const auto n = r.number()) p.angle = sign * static_cast<int>(*n % 360);
        break;
      }
      case 'X':
        if (r.peek() == shape_token) {
          const std::string& shape = r.current().shape();
          r.advance();
          run_shape(s, p, shape);
        }
        break;
      default: break;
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
        const bool before_ref = i + 1 < pieces_.size() &&
                                pieces_[i + 1].what() != macro_piece::kind::literal;
        if (before_ref) {  // drop the X or = that introduces the reference
          const auto last = lit.find_last_not_of(' ');
          if (last != std::string_view::npos) {
            const char c = lit[last];
            const bool introduces =
                pieces_[i + 1].what() == macro_piece::kind::shape ? (c == 'X' || c == 'x') : c == '=';
            if (introduces) lit = lit.substr(0, last);
          }
        }
        out += lit;
        break;
      }
      case macro_piece::kind::shape: out += p.shape(); break;
      case macro_piece::kind::number: out += std::to_string(round_reference(p.number())); break;
    }
  }
  return out;
}

void run_draw_macro(screen& target, pen& p, const macro_text& text) {
  reader r(text.pieces());
  run(target, p, r);
}

}  // namespace kolvari
