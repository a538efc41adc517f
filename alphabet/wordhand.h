#pragma once
// WORDHAND, the fingerspeller: asks once for a speed, then spells every typed word letter by
// letter, a blank screen for a space; an empty line goes back to FOYER.
#include <array>
#include <string>
#include <vector>

#include "runtime/suite.h"

namespace kolvari {

class wordhand : public program {
 public:
  explicit wordhand(services& rt) : rt_(rt) {}
  void run() override;

 private:
  void ask_speed();
  void set_up_word_prompt();
  void read_word();
  bool code_word();
  void spell_word();
  void normalise_word();
  void show_blank();
  void letter_delay();

  static constexpr double letter_hold = 5;

  services& rt_;
  // The speed answer, then in place the count of the letter delay.
  float speed = 0;
  std::string word;
  // The word as the alphabet's letters: entry i holds the code of the i-th (1 to 26 for A to
  // Z, 27 for a space) and its text; entry 0 is never used.
  std::array<float, 1001> letter_codes{};
  std::vector<std::string> letter_texts;
  std::size_t letters_in_word = 0;
  std::string letter_text;

  // input_line stops at max_line characters, so every word fits.
  static_assert(services::max_line < std::tuple_size_v<decltype(letter_codes)>);
};

}  // namespace kolvari
