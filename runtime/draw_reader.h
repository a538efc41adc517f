#pragma once
// The one reader of the draw-macro language. It walks a text, one literal or the pieces a
// program passes, and gives its commands one at a time, each with where it stands and its
// arguments. What the language gives no meaning to comes as a `skipped` command that says why,
// and the interpreter passes over exactly those. Everything that reads draw text goes through
// it: the interpreter, the shape cache, the lesson checker and the letters' shift.
//
//   draw_reader r("C0M150,140C3S14U3");
//   for (draw_command c; r.next(c);) {
//     if (c.op == draw_op::line_to) ...;  // c.x, c.y; c.number and c.second span the digits
//     if (c.op == draw_op::skipped) ...;  // c.fault; c.wanted is where it stumbled
//   }
//
// A place is a piece and a byte in it: for a text of one literal, piece 0 and the offset.
// read_draw_text gives the whole list at once.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvari {

// One piece of a draw-macro text: a literal, a reference to one of the program's shape
// strings, or a reference to one of its numeric values. References are read when the text
// runs, so a piece keeps a pointer to the program's variable.
class macro_piece {
 public:
  enum class kind { literal, shape, number };
  macro_piece(const char* literal) : kind_(kind::literal), literal_(literal) {}       // NOLINT
  macro_piece(std::string_view literal) : kind_(kind::literal), literal_(literal) {}  // NOLINT
  macro_piece(const std::string& shape) : kind_(kind::shape), shape_(&shape) {}       // NOLINT
  macro_piece(const float& value) : kind_(kind::number), number_(&value) {}           // NOLINT

  kind what() const { return kind_; }
  std::string_view literal() const { return literal_; }
  const std::string& shape() const { return *shape_; }
  float number() const { return *number_; }

 private:
  kind kind_;
  std::string_view literal_;
  const std::string* shape_ = nullptr;
  const float* number_ = nullptr;
};

// A draw-macro text as a program passes it: "C3X", LETTER_A reads as a literal, then a shape.
class macro_text {
 public:
  macro_text(std::initializer_list<macro_piece> pieces) : pieces_(pieces) {}
  macro_text(std::vector<macro_piece> pieces) : pieces_(std::move(pieces)) {}
  const std::vector<macro_piece>& pieces() const { return pieces_; }

  // The text as it runs: each X+reference replaced by the shape's text, each =reference by
  // its value rounded to a whole number.
  std::string resolved() const;

 private:
  std::vector<macro_piece> pieces_;
};

// A numeric reference's value as a whole pixel coordinate.
long round_reference(float value);

// The end of a text is the end of its last literal, or, after a reference that ends it, the
// count of pieces.
struct draw_place {
  std::uint32_t piece = 0;  // the piece's index
  std::uint32_t at = 0;     // the byte within a literal piece
  friend bool operator==(const draw_place&, const draw_place&) = default;
};

struct draw_span {
  draw_place from, to;  // to is just past the last byte
};

enum class draw_op : std::uint8_t {
  move,     // U D L R E F G H: dx, dy and count
  blank,    // B: the next move or M does not draw
  line_to,  // M x,y
  colour,   // C n: value
  scale,    // S n: value
  turn,     // TA n: value
  shape,    // X and a shape reference, or a shape reference standing alone: shape
  skipped,  // what the interpreter passes over: fault
};

// Why a command is skipped.
enum class draw_fault : std::uint8_t {
  none,
  unknown,          // a byte that begins no command: a stray digit, sign, comma or "="
  m_reference,      // "=" in M's place of a coordinate, with no numeric reference after it
  m_coordinate,     // M with no number where a coordinate stands
  m_comma,          // M x with no comma after it
  colour_missing,   // C with no number
  colour_range,     // C above 3
  scale_missing,    // S with no number
  scale_range,      // S above 255
  t_without_a,      // T that does not stand in TA
  turn_missing,     // TA with no number
  x_without_shape,  // X not followed by a shape reference
};

struct draw_command {
  draw_op op = draw_op::skipped;
  draw_fault fault = draw_fault::none;
  char letter = 0;      // the command's letter in upper case; for `unknown` the byte as it stands
  draw_place at, end;   // where its first byte stands, and just past the last it read
  draw_place wanted;    // skipped: the byte it stumbled on, or the end of the text
  int dx = 0, dy = 0;   // move: the letter's unit vector, y downward
  long count = 0;       // move: 1 when none is written
  long value = 0;       // colour, scale; turn: the signed angle less whole turns (TA400 is 40)
  double x = 0, y = 0;  // line_to
  draw_span number;     // the digits of the count or value, or of M's x (from == to: none, or
                        // a numeric reference)
  draw_span second;     // the digits of M's y
  const std::string* shape = nullptr;  // shape
};

// `places` false leaves every place and span at zero, for a reader that only runs the
// commands: the interpreter's.
template <bool places>
class basic_draw_reader {
 public:
  // Numbers saturate here: no count or coordinate can overflow what reads it.
  static constexpr long number_limit = 1'000'000;

  explicit basic_draw_reader(std::string_view text)
      : one_(text), first_(&one_), piece_(&one_), last_(&one_ + 1) {
    enter();
  }
  basic_draw_reader(const macro_piece* first, const macro_piece* last)
      : one_(""), first_(first), piece_(first), last_(last) {
    enter();
  }
  basic_draw_reader(const basic_draw_reader&) = delete;
  basic_draw_reader& operator=(const basic_draw_reader&) = delete;

  // The next command, false at the end of the text. Blanks are skipped wherever they stand.
  [[gnu::always_inline]] bool next(draw_command& c);

 private:
  static constexpr int end_token = -1;
  static constexpr int shape_token = 256;
  static constexpr int number_token = 257;

  // The next character (0-255), a reference token, or end_token; blanks are skipped.
  [[gnu::always_inline]] int peek() {
    for (;;) {
      while (cur_ < end_ && *cur_ == ' ') ++cur_;
      if (cur_ < end_) return static_cast<unsigned char>(*cur_);
      if (piece_ == last_) return end_token;
      if (piece_->what() == macro_piece::kind::shape) return shape_token;
      if (piece_->what() == macro_piece::kind::number) return number_token;
      if (piece_ + 1 == last_) return end_token;  // the end stays in the last literal
      ++piece_;
      enter();
    }
  }
  void advance() {
    if (cur_ < end_) {
      ++cur_;
    } else {
      ++piece_;
      enter();
    }
  }
  [[gnu::always_inline]] draw_place place() const {
    if constexpr (!places) return {};
    return {index_, static_cast<std::uint32_t>(cur_ - base_)};
  }
  // Digits of one number stand together: a blank ends it. Blanks before it are skipped.
  [[gnu::always_inline]] std::optional<long> number(draw_span& digits) {
    const int c = peek();
    if (c < '0' || c > '9') return std::nullopt;
    digits.from = place();
    long n = 0;
    while (cur_ < end_ && *cur_ >= '0' && *cur_ <= '9') {
      n = std::min(number_limit, n * 10 + (*cur_ - '0'));
      ++cur_;
    }
    digits.to = place();
    return n;
  }
  bool coordinate(draw_command& c, double& v, draw_span& digits);
  [[gnu::always_inline]] bool move(draw_command& c, int dx, int dy) {
    c.op = draw_op::move;
    c.dx = dx;
    c.dy = dy;
    c.count = number(c.number).value_or(1);
    c.end = place();
    return true;
  }
  // Marks the command skipped; true, so that next can return it at once.
  bool skip(draw_command& c, draw_fault why, draw_place wanted) {
    c.op = draw_op::skipped;
    c.fault = why;
    c.wanted = wanted;
    c.end = place();
    return true;
  }
  void enter() {
    cur_ = end_ = base_ = nullptr;
    index_ = static_cast<std::uint32_t>(piece_ - first_);
    if (piece_ != last_ && piece_->what() == macro_piece::kind::literal) {
      cur_ = base_ = piece_->literal().data();
      end_ = cur_ + piece_->literal().size();
    }
  }

  const macro_piece one_;
  const macro_piece* first_;
  const macro_piece* piece_;
  const macro_piece* last_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  const char* base_ = nullptr;  // the first byte of the literal cur_ walks
  std::uint32_t index_ = 0;     // of the piece
};

template <bool places>
inline bool basic_draw_reader<places>::coordinate(draw_command& c, double& v, draw_span& digits) {
  if (peek() == '=') {
    const draw_place sign = place();
    advance();
    if (peek() != number_token) {
      skip(c, draw_fault::m_reference, sign);
      return false;
    }
    digits.from = digits.to = place();
    v = static_cast<double>(round_reference(piece_->number()));
    advance();
    return true;
  }
  if (const auto n = number(digits)) {
    v = static_cast<double>(*n);
    return true;
  }
  skip(c, draw_fault::m_coordinate, place());
  return false;
}

template <bool places>
[[gnu::always_inline]] inline bool basic_draw_reader<places>::next(draw_command& c) {
  const int ch = peek();
  if (ch == end_token) return false;
  c.fault = draw_fault::none;
  c.at = place();
  c.number = c.second = {c.at, c.at};
  if (ch == shape_token) {  // a shape standing alone
    c.op = draw_op::shape;
    c.shape = &piece_->shape();
    advance();
    c.end = place();
    return true;
  }
  advance();
  const auto upper = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  c.letter = upper;
  switch (upper) {
    case 'U':
      return move(c, 0, -1);
    case 'D':
      return move(c, 0, 1);
    case 'L':
      return move(c, -1, 0);
    case 'R':
      return move(c, 1, 0);
    case 'E':
      return move(c, 1, -1);
    case 'F':
      return move(c, 1, 1);
    case 'G':
      return move(c, -1, 1);
    case 'H':
      return move(c, -1, -1);
    case 'B':
      c.op = draw_op::blank;
      break;
    case 'M': {
      if (!coordinate(c, c.x, c.number)) return true;
      if (peek() != ',') return skip(c, draw_fault::m_comma, place());
      advance();
      if (!coordinate(c, c.y, c.second)) return true;
      c.op = draw_op::line_to;
      break;
    }
    case 'C': {
      const auto n = number(c.number);
      if (!n) return skip(c, draw_fault::colour_missing, place());
      if (*n > 3) return skip(c, draw_fault::colour_range, c.number.from);
      c.op = draw_op::colour;
      c.value = *n;
      break;
    }
    case 'S': {
      const auto n = number(c.number);
      if (!n) return skip(c, draw_fault::scale_missing, place());
      if (*n > 255) return skip(c, draw_fault::scale_range, c.number.from);
      c.op = draw_op::scale;
      c.value = *n;
      break;
    }
    case 'T': {
      if (peek() != 'A' && peek() != 'a') return skip(c, draw_fault::t_without_a, place());
      advance();
      long sign = 1;
      if (peek() == '+' || peek() == '-') {
        sign = peek() == '-' ? -1 : 1;
        advance();
      }
      const auto n = number(c.number);
      if (!n) return skip(c, draw_fault::turn_missing, place());
      c.op = draw_op::turn;
      c.value = sign * (*n % 360);
      break;
    }
    case 'X':
      if (peek() != shape_token) return skip(c, draw_fault::x_without_shape, place());
      c.op = draw_op::shape;
      c.shape = &piece_->shape();
      advance();
      break;
    default:  // numeric references out of place and bytes that begin no command
      c.letter = ch == number_token ? '\0' : static_cast<char>(ch);
      return skip(c, draw_fault::unknown, c.at);
  }
  c.end = place();
  return true;
}

using draw_reader = basic_draw_reader<true>;

// Every command of a text of one literal.
std::vector<draw_command> read_draw_text(std::string_view text);

}  // namespace kolvari
