#pragma once
// How kinds and outcomes are written where answers are kept (the SQLite file, the page's
// records), in the order of their enums. What is read back is outside input.
#include <cstddef>
#include <optional>
#include <string>

namespace kolvari::progress {

inline constexpr const char* kind_codes[] = {"sign", "letter", "word"};
inline constexpr const char* outcome_codes[] = {"first", "second", "missed"};

template <class E, std::size_t N>
const char* code_of(const char* const (&codes)[N], E e) {
  return codes[static_cast<std::size_t>(e)];
}
// Nothing for a code that is none of these.
template <class E, std::size_t N>
std::optional<E> from_code(const char* const (&codes)[N], const std::string& code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (code == codes[i]) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace kolvari::progress
