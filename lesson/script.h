#pragma once
// Sign scripts as constant step tables: a shape table and a step table per sign, written so
// that each entry reads like a row of the lesson's tables.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kolvari {

// The lesson's program-wide shape-string variables: the figure strings, the hand shapes and
// the letters' hands. HAND_A, HAND_B ... restart with each sign.
enum shape_name : std::uint8_t {
  HEAD,
  TORSO,
  HEAD_ANGRY,
  HEAD_SAD,
  TORSO_HIGH,
  TORSO_MID,
  HAND_A,
  HAND_B,
  HAND_C,
  HAND_D,
  HAND_E,
  HAND_F,
  HAND_G,
  HAND_H,
  HAND_I,
  HAND_J,
  HAND_K,
  HAND_L,
  CIRCLE_SHAPE,  // the shape circle_path moves
  // The manual alphabet's hands, as the letter programs draw them: fixed, as the figure is.
  LETTER_A,
  LETTER_B,
  LETTER_C,
  LETTER_D,
  LETTER_E,
  LETTER_F,
  LETTER_G,
  LETTER_H,
  LETTER_I,
  LETTER_J,
  LETTER_K,
  LETTER_L,
  LETTER_M,
  LETTER_N,
  LETTER_O,
  LETTER_P,
  LETTER_Q,
  LETTER_R,
  LETTER_S,
  LETTER_T,
  LETTER_U,
  LETTER_V,
  LETTER_W,
  LETTER_X,
  LETTER_Y,
  LETTER_Z,
  shape_name_count
};

// One part of a draw-macro text or of a shape's value: a literal, or a shape string.
struct text_part {
  text_part(const char* text) : literal(text) {}                 // NOLINT: reads like the tables
  text_part(shape_name name) : literal(nullptr), shape(name) {}  // NOLINT
  const char* literal;
  shape_name shape = shape_name_count;
};

// A row of a shape table: the shape's text, or shapes joined one after another.
struct shape_entry {
  shape_name name;
  std::vector<text_part> value;
};

enum class action { draw, head, pause, set, repeat, circle };

struct step {
  action what;
  std::vector<text_part> text;     // draw
  double seconds = 0;              // pause
  int first = 0, last = 0;         // repeat: step numbers, counted from 1
  int passes = 0;                  // repeat
  std::vector<shape_name> shapes;  // set: the shapes assigned; circle: the shape moved
};

template <class... Parts>
step draw(Parts... parts) {
  return step{action::draw, {text_part(parts)...}};
}
inline step head() {
  return step{action::head, {}};
}
inline step pause(double seconds) {
  return step{action::pause, {}, seconds};
}
inline step set(std::initializer_list<shape_name> names) {
  return step{action::set, {}, 0, 0, 0, 0, names};
}
inline step repeat(int first, int last, int passes) {
  return step{action::repeat, {}, 0, first, last, passes};
}
inline step circle(shape_name moved) {
  return step{action::circle, {}, 0, 0, 0, 0, {moved}};
}

// One word's sign. Shapes that a `set` step names are assigned at that step; all others are
// assigned before the first step.
struct sign_script {
  const char* word;
  std::vector<shape_entry> shapes;
  std::vector<step> steps;
  std::vector<const char*> also = {};  // other answers REVIEW takes for the word
};

}  // namespace kolvari
