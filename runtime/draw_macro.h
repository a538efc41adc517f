#pragma once
// The draw-macro language: one-letter turtle commands run on the graphics screen with a pen
// that persists from text to text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen.h"

namespace kolvari {

struct pen {
  double x = 160, y = 100;  // may hold fractions and lie off the screen
  int colour = 3;
  int scale = 4;
  int angle = 0;  // degrees, counter-clockwise on the screen
  bool blank = false;
};

// One piece of a draw-macro text: a literal, a reference to one of the program's shape
// strings, or a reference to one of its numeric values. References are read when the text
// runs, so a piece keeps a pointer to the program's variable.
class macro_piece {
 public:
  enum class kind { literal, shape, number };
  macro_piece(const char* literal) : kind_(kind::literal), literal_(literal) {}  // NOLINT
  macro_piece(std::string_view literal) : kind_(kind::literal), literal_(literal) {}  // NOLINT
  macro_piece(const std::string& shape) : kind_(kind::shape), shape_(&shape) {}  // NOLINT
  macro_piece(const float& value) : kind_(kind::number), number_(&value) {}  // NOLINT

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

// Runs a draw-macro text on the graphics screen, updating the pen. With `written`, every
// pixel write is also appended there as y * 320 + x (for measuring the interpreter).
void run_draw_macro(screen& target, pen& p, const macro_text& text,
                    std::vector<std::uint32_t>* written = nullptr);

// A numeric reference's value as a whole pixel coordinate.
long round_reference(float value);

}  // namespace kolvari
