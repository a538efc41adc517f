#pragma once
// The signer figure, the circle motion and the one player that runs a lesson's sign scripts.
#include <array>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/script.h"
#include "runtime/services.h"

namespace kolvari {

// The six figure strings. HEAD is drawn from (185,100) at scale 16; each torso carries its own
// move to its anchor and sets scale 18.
namespace figure_text {
inline constexpr const char* HEAD = "L3H4U5E3R5F3D5G4L3C0BE1BU1C3R2L1BU1U3H1L2R2F1E1R2";
inline constexpr const char* TORSO = "C0M140,150C3S18U8E2R3E1U2F2R2E2D2F1R3F2D8";
inline constexpr const char* HEAD_ANGRY = "L3H4U5E3R5F3D5G4L3C0BE1BU1C3R2L1BU1U3L1H1L1R1F1R2E1R1";
inline constexpr const char* HEAD_SAD = "L3H4U5E3R5F3D5G4L3C0BE1BU1C3R2L1BU1U3H1G2E2F1E1F2";
inline constexpr const char* TORSO_HIGH = "C0M110,100C3S18U8E2R3E1U2F2R2E2D2F1R3F2D8";
inline constexpr const char* TORSO_MID = "C0M130,130C3S18U8E2R3E1U2F2R2E2D2F1R3F2D8";
}  // namespace figure_text

// The fixed text of a figure string or of a letter's hand (LETTER_A ... LETTER_Z, the
// alphabet's own); nullptr for the hand shapes and the circle shape.
const char* figure_string(shape_name name);

// "HEAD", "HAND_A" ...; nullptr for a value that names no shape.
const char* shape_name_text(shape_name name);

// Calls `each` with the steps in the order a sign runs them, every repeat followed, until the
// last step is done or `each` returns false. A repeat row that does not close a run of
// earlier steps is not followed, so bad data cannot loop for ever.
template <class Each>
void walk_steps(const std::vector<step>& steps, Each&& each) {
  const int count = static_cast<int>(steps.size());
  std::vector<int> passes_done(steps.size(), 0);
  for (int i = 0; i < count; ++i) {
    const step& s = steps[static_cast<std::size_t>(i)];
    if (!each(s)) return;
    if (s.what != action::repeat) continue;
    // The steps first..last have run once when this row is reached.
    const bool closes = s.first >= 1 && s.first <= s.last && s.last <= i;
    if (closes && ++passes_done[static_cast<std::size_t>(i)] < s.passes)
      i = s.first - 2;
    else
      passes_done[static_cast<std::size_t>(i)] = 0;  // ready for an enclosing loop's next pass
  }
}

// A lesson's program-wide shape-string variables, one per shape name. They keep their values
// from one script to the next.
using shape_strings = std::array<std::string, shape_name_count>;

// Assigns HEAD its fixed text, then draws it from (185,100) at scale 16 in the lesson's form.
// HEARTS (head_form::none) has no head and draws nothing.
void draw_head(services& rt, const head_form& form, std::string& head_string);

// Moves `shape` once clockwise round the circle about (150,140), starting and ending at its
// rightmost point, and ends by drawing it once more in colour 0 from the centre. The points
// reach draw_macro through numeric references to their screen coordinates.
void circle_path(services& rt, const circle_parameters& circle, const std::string& shape);

// Runs sign scripts on the lesson's shape strings.
class script_player {
 public:
  script_player(services& rt, const head_form& head, circle_parameters circle)
      : rt_(rt), head_(head), circle_(circle) {}

  // Assigns the figure strings and the shapes of the sign's table that no `set` step names,
  // then runs the steps in order.
  void run(const sign_script& sign);

  shape_strings shape;

 private:
  void assign(const shape_entry& entry);
  macro_text text_of(const std::vector<text_part>& parts) const;

  services& rt_;
  head_form head_;
  circle_parameters circle_;
};

// What is wrong with a sign script as data, one line per fault; empty when it can run as the
// step tables read: repeats that close a run of earlier steps, shapes assigned before they are
// drawn, a shape reference only after a literal that ends in X (or a shape as the whole text),
// `set` steps naming shapes of the table.
std::vector<std::string> script_problems(const sign_script& sign);

}  // namespace kolvari
