#pragma once
// Alphabet files: a manual alphabet as a TOML text, one sign for each letter in the steps of
// a lesson's sign, read with every fault found. The suite's own alphabet is such a file,
// kept in the program. docs/lesson-files.md tells the format.
#include <cstddef>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alphabet/letters.h"

namespace kolvari {

inline constexpr int alphabet_file_format = 1;

// What a file may ask for: it is outside input.
struct alphabet_file_limits {
  static constexpr std::size_t most_bytes = 1u << 20;
  static constexpr std::size_t most_text = 1000;  // characters of one draw text or hand
  static constexpr int most_steps = 200;
  static constexpr int most_holds = 20;  // holds of one letter, each one spelling hold
  static constexpr int most_shift = 40;  // pixels
  static constexpr std::size_t most_name = 30;
};

struct alphabet_fault {
  int line = 0, column = 0;  // from 1
  std::string message;       // what is wrong, and what is expected
};

// One letter: the characters it is typed as, its row of the hand table and the steps that
// show it.
struct alphabet_letter {
  std::string text;  // "A"
  hand_shape shape{};
  const char* second_hand = nullptr;  // HAND_B, nullptr when the letter has one hand
  std::vector<motion_step> steps;
};

// A piece of a word: one of the alphabet's letters, or one character that is none of them
// (a blank, a digit), a UTF-8 sequence whole.
struct word_letter {
  int index = 0;  // the letter's, 1 to the count of letters; 0 for a character of no letter
  std::string_view text;
};

// An alphabet as read from its file. Its rows' texts point into the reading, which is why it
// is neither copied nor moved.
class alphabet_file {
 public:
  alphabet_file() = default;
  alphabet_file(const alphabet_file&) = delete;
  alphabet_file& operator=(const alphabet_file&) = delete;

  std::string name;
  int double_letter_shift = 0;           // pixels to the right for the second of a double letter
  std::vector<alphabet_letter> letters;  // A to Z, letter k at k - 1
  std::vector<alphabet_fault> faults;    // in the order of the file; none when it is used

  // A text that lives as long as the reading.
  const char* keep(std::string_view text);

  // The word as the alphabet's letters, the longest letter that stands at each place first,
  // so that a letter of several characters is not read as the shorter ones in it. The pieces
  // point into `word`.
  std::vector<word_letter> letters_of(std::string_view word) const;

  // The index of the letter that is the whole of `text`, 0 when none is.
  int letter_index(std::string_view text) const;

 private:
  std::forward_list<std::string> texts_;
};

// Reads an alphabet file's text. Any text at all gives a reading, with its faults.
std::unique_ptr<alphabet_file> read_alphabet_file(std::string_view text);

// The suite's own alphabet, read once from the file the program keeps.
const alphabet_file& built_in_alphabet();

// That file's text, as the build put it in the program.
std::string_view built_in_alphabet_text();

}  // namespace kolvari
