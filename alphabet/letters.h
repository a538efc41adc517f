#pragma once
// The 26 hand shapes of the manual alphabet and show_letter, the one way a letter reaches the
// screen: the hand, the letter printed under it, and the motion of J and Z. The hands and
// their steps are the alphabet file's (alphabet/kolvari_alphabet.toml).
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/services.h"

namespace kolvari {

// A row of the table of hand shapes. The hand is the finger part followed directly by the
// palm part; ten hands are one text and have no palm part.
struct hand_shape {
  int index;  // 1 for A to 26 for Z: the code of the capital minus 64
  char letter;
  const char* finger;
  const char* palm;  // nullptr when the finger part is the whole hand

  std::string joined() const { return std::string(finger) + (palm ? palm : ""); }
};

inline constexpr int letter_count = 26;

// The row of letter index k, 1 to 26.
const hand_shape& letter_shape(int k);

// How many pixels to the right the second of a double letter stands.
int double_letter_shift();

// How show_letter draws a hand: texts each followed by the hand, and letter holds between
// them. One text for the letters that stand still, a motion for J and Z.
enum class motion_action { draw, pause };
struct motion_step {
  motion_action action;
  const char* text = nullptr;  // draw
  bool second_hand = false;    // draw: the letter's HAND_B in place of its hand
};
std::span<const motion_step> letter_steps(int k);

// Whether letter k moves: its steps hold between places, as J and Z do.
bool letter_moves(int k);

// Clears the screen, prints `letter_text` at row 20, column 22 and draws the hand of letter k
// (1 to 26) from the centre, I from (150,100). J and Z move, holding `letter_hold` seconds at
// each place; the call returns when the letter stands. Reads no key. An index outside 1 to 26
// leaves the cleared screen with the text and no hand. `at_each_hold`, when given, runs just
// before each of those holds, so that a caller's texts stand beside the moving hand.
// `x_offset` moves the whole hand and its motion that many pixels to the right (the second of
// a double letter); 0 draws the very texts of the table.
void show_letter(services& rt, int k, std::string_view letter_text, double letter_hold,
                 const std::function<void()>& at_each_hold = {}, int x_offset = 0);

// Draws the hand of letter k as show_letter does, on the screen as it is: J and Z go once
// through their motion, with `hold` at each place; the motion stops where `hold` returns
// false. A still letter's hand drawn again over itself changes nothing.
void draw_letter(services& rt, int k, const std::function<bool()>& hold, int x_offset = 0);

}  // namespace kolvari
