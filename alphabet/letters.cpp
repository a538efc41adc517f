#include "alphabet/letters.h"

#include <functional>
#include <span>

#include "alphabet/alphabet_file.h"
#include "runtime/draw_reader.h"

namespace kolvari {

namespace {

// The text moved dx pixels to the right: the x of every "M" plus dx, and a text that draws
// from where clearing left the pen carried first from the centre by an unseen line. The text
// itself when dx is 0, so that an unmoved letter is drawn by the table's own texts.
std::string moved_right(std::string_view text, int dx) {
  if (dx == 0) return std::string(text);
  std::string out;
  std::size_t from = 0;
  draw_reader r(text);
  for (draw_command c; r.next(c);) {
    if (c.op != draw_op::line_to) continue;
    out.append(text.substr(from, c.number.from.at - from));
    out += std::to_string(static_cast<long>(c.x) + dx);
    from = c.number.to.at;
  }
  if (from == 0) return "C0M" + std::to_string(160 + dx) + ",100" + std::string(text);
  return out.append(text.substr(from));
}

// Only the step's text is shifted. The rows of the table hold strokes relative to the pen and no
// M, so the shape follows to the new place by itself.
void draw_moved(services& rt, std::string_view text, const std::string& shape, int dx) {
  const std::string moved = moved_right(text, dx);
  // The first part is a view into `moved`, which therefore has to stay alive until draw_macro
  // returns.
  rt.draw_macro({std::string_view(moved), shape});
}

void run_motion(services& rt, const alphabet_letter& letter, const std::function<bool()>& hold,
                int x_offset) {
  const std::string hand = letter.shape.joined();
  const std::string second = letter.second_hand ? letter.second_hand : "";
  for (const motion_step& s : letter.steps) {
    if (s.action == motion_action::draw) {
      draw_moved(rt, s.text, s.second_hand ? second : hand, x_offset);
      continue;
    }
    if (!hold()) return;
  }
}

const alphabet_letter& letter_row(int k) {
  return built_in_alphabet().letters.at(static_cast<std::size_t>(k - 1));
}

}  // namespace

const hand_shape& letter_shape(int k) {
  return letter_row(k).shape;
}

std::span<const motion_step> letter_steps(int k) {
  return letter_row(k).steps;
}

bool letter_moves(int k) {
  for (const motion_step& s : letter_steps(k))
    if (s.action == motion_action::pause) return true;
  return false;
}

int double_letter_shift() {
  return built_in_alphabet().double_letter_shift;
}

void show_letter(services& rt, int k, std::string_view letter_text, double letter_hold,
                 const std::function<void()>& at_each_hold, int x_offset) {
  rt.clear_screen();
  rt.draw_macro({"S14"});
  rt.locate(20, 22);
  rt.print_text(letter_text, line::end);
  draw_letter(
      rt, k,
      [&] {
        if (at_each_hold) at_each_hold();
        rt.pause_seconds(letter_hold);
        return true;
      },
      x_offset);
}

void draw_letter(services& rt, int k, const std::function<bool()>& hold, int x_offset) {
  if (k < 1 || k > letter_count) return;
  run_motion(rt, letter_row(k), hold, x_offset);
}

}  // namespace kolvari
