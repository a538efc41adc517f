#pragma once
// A recorded sign as a looping animated GIF: the screen's four colours, each picture stored as
// the rectangle that changed, each lasting as long as it stood.
#include <cstdio>
#include <string>
#include <vector>

#include "export/images.h"
#include "export/recorder.h"

namespace kolvari {

// A picture that stood for no time is shown this long (1/100 s): the shortest delay GIF
// players honour.
inline constexpr int shortest_delay = 2;

// Each picture's delay in 1/100 s, the rounding error carried to the next.
std::vector<int> gif_delays(const recording& r);

// False with `error` set when the GIF cannot be written.
bool write_gif(const recording& r, const picture_options& o, std::FILE* out, std::string& error);

}  // namespace kolvari
