/*
 * Drains a draw_reader over one literal into a vector.
 */
#include "runtime/draw_reader.h"

namespace kolvari {

// Skipped commands are listed too; blank text gives an empty list.
std::vector<draw_command> read_draw_text(std::string_view text) {
  std::vector<draw_command> out;
  draw_reader r(text);
  for (draw_command c; r.next(c);) out.push_back(c);
  return out;
}

}  // namespace kolvari
