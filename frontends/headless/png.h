#pragma once
// Indexed images as palette PNGs, each at the fewest bits a pixel its colours need.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/pixels.h"

namespace kolvari {

// Returns false when the file cannot be written, with the reason in `why`. A file is written
// under a temporary name in its folder and renamed into place, so that a failed or stopped
// write never leaves a cut PNG under `path`; a symbolic link at `path` is replaced, not
// written through. A pipe or device at `path` (/dev/stdout) is written directly.
bool write_png(const indexed_image& image, const std::string& path, std::string* why = nullptr);
// Writes to an open file; `dots_per_inch` above 0 records the size the picture prints at.
bool write_png(const indexed_image& image, std::FILE* out, int dots_per_inch = 0);
// Reads an indexed PNG (1, 2, 4 or 8 bits a pixel) written by write_png; an empty image on
// failure.
indexed_image read_png(const std::string& path);

}  // namespace kolvari
