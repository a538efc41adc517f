// Arbitrary music-macro texts: every note audible or a rest, every length finite and above 0,
// at most two notes a character, and no more time than the slowest notes would take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/music.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const auto notes = parse_music(std::string_view(reinterpret_cast<const char*>(data), size));
  if (notes.size() > 2 * size) std::abort();
  // Tempo 32, a whole note with dots: under 16 seconds each.
  constexpr double longest = 16;
  for (const note& n : notes) {
    if (!std::isfinite(n.seconds) || n.seconds <= 0 || n.seconds > longest) std::abort();
    if (n.hz != 0 && !(n.hz >= 20 && n.hz <= 20000)) std::abort();
  }
  return 0;
}
