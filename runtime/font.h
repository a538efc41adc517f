#pragma once
#include <array>
#include <cstdint>
namespace kolvari {
using glyph_rows = std::array<std::uint8_t, 8>;
// The 8x8 cell of a character: row 0 on top, bit 7 the leftmost pixel.
// Codes outside 32..126 give an empty cell.
const glyph_rows& glyph(char c);
}  // namespace kolvari
