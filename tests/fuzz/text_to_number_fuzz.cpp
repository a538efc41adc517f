// Arbitrary texts read as numbers: always finite, the sign of the text, and for a plain
// decimal of a few digits the value a library reader gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const float v = text_to_number(text);
  if (!std::isfinite(v)) std::abort();
  // The part a reader takes: blanks, a sign, digits, a point, digits.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return v == 0 ? 0 : (std::abort(), 0);
  const std::size_t start = i;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  if (digits == 0) {
    if (v != 0) std::abort();
    return 0;
  }
  if (text[start] == '-' ? v > 0 : v < 0) std::abort();
  if (digits <= 12) {
    const std::string plain(text.substr(start, i - start));
    const double expected = std::strtod(plain.c_str(), nullptr);
    if (std::fabs(v - expected) > 1e-6 * std::fabs(expected) + 1e-30 &&
        static_cast<float>(expected) != v)
      std::abort();
  }
  return 0;
}
