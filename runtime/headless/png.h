#pragma once
// Indexed images as 8-bit palette PNGs.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/pixels.h"

namespace kolvari {

// Returns false when the file cannot be written.
bool write_png(const indexed_image& image, const std::string& path);
// Reads an 8-bit indexed PNG written by write_png; an empty image on failure.
indexed_image read_png(const std::string& path);

}  // namespace kolvari
