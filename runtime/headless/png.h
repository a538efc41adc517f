#pragma once
// The screen as an 8-bit indexed PNG: the graphics screen 320 x 200 with index = colour 0-3,
// the text screen 640 x 200 (8 x 8 cells) with index = text colour 0-15.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/screen.h"

namespace kolvari {

struct indexed_image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;  // row by row
  std::vector<rgb> palette;
};

indexed_image screen_image(const screen& s);
// Returns false when the file cannot be written.
bool write_png(const indexed_image& image, const std::string& path);
// Reads an 8-bit indexed PNG written by write_png; an empty image on failure.
indexed_image read_png(const std::string& path);

}  // namespace kolvari
