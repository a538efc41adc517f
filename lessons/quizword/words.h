#pragma once
// QUIZWORD's words: every word of the six lessons and many more of the theater and of every
// day, in capitals, MAKE UP with its blank.
#include <span>

namespace kolvari {

std::span<const char* const> quizword_words();

}  // namespace kolvari
