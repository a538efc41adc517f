#pragma once
// ANNEX, the second menu ("More Choices"): the describing words, feelings and emotions
// lessons, and the way back to FOYER. TRAITS, MOODS and HEARTS hand back here.
#include <string>

#include "runtime/suite.h"

namespace kolvari {

class annex : public program {
 public:
  explicit annex(services& rt) : rt_(rt) {}
  void run() override;

 private:
  void set_up_screen();
  int ask_choice();

  services& rt_;
  std::string choice_text;
  float choice = 0;
};

}  // namespace kolvari
