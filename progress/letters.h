#pragma once
// Which letters a learner read as which, in a spelled word read wrong: one line-up for the
// program that asks and for the store that counts them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kolvari::progress {

struct letter_pair {
  char shown = 0, typed = 0;
  std::size_t at = 0;  // its place in the shown word, blanks not counted, from 1
};

// Capitals without blanks: what an answer and a word are compared as.
std::string squeezed(std::string_view text);

// The letters of `typed` that stand for other letters of `shown`, in order; both are read as
// capitals without blanks. Where the lengths differ, the longer word's letters left out
// (missed or added, not confused) are those that leave the fewest pairs unequal; of such
// line-ups the one that pairs earliest.
std::vector<letter_pair> confused_letters(std::string_view shown, std::string_view typed);

}  // namespace kolvari::progress
