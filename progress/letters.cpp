#include "progress/letters.h"

#include <algorithm>
#include <string>

namespace kolvari::progress {

std::string squeezed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ') continue;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
  }
  return out;
}

std::vector<letter_pair> confused_letters(std::string_view shown, std::string_view typed) {
  const std::string a = squeezed(shown), b = squeezed(typed);
  const bool shown_longer = a.size() >= b.size();
  const std::string& longer = shown_longer ? a : b;
  const std::string& shorter = shown_longer ? b : a;
  const std::size_t n = longer.size(), m = shorter.size();
  // unequal[i][j]: the fewest unequal pairs lining up longer[i..] with shorter[j..], where
  // only the longer leaves letters out; reachable places keep n - i >= m - j.
  std::vector<std::vector<std::size_t>> unequal(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n + 1; i-- > 0;)
    for (std::size_t j = m + 1; j-- > 0;) {
      if (j == m || n - i < m - j) continue;  // the rest left out, or no line-up at all
      std::size_t best = (longer[i] != shorter[j]) + unequal[i + 1][j + 1];
      if (n - i > m - j) best = std::min(best, unequal[i + 1][j]);
      unequal[i][j] = best;
    }
  std::vector<letter_pair> out;
  for (std::size_t i = 0, j = 0; j < m; ++i) {
    const std::size_t paired = (longer[i] != shorter[j]) + unequal[i + 1][j + 1];
    if (paired != unequal[i][j]) continue;  // longer[i] is left out
    if (longer[i] != shorter[j])
      out.push_back(shown_longer ? letter_pair{longer[i], shorter[j], i + 1}
                                 : letter_pair{shorter[j], longer[i], j + 1});
    ++j;
  }
  return out;
}

}  // namespace kolvari::progress
