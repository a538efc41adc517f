#pragma once
// FOYER, the main menu: title, seven choices, the practice/test and sound questions, MODE,
// and the hand-over to the chosen program.
#include <string>

#include "runtime/suite.h"

namespace kolvari {

// The practice/test and sound questions, shared with the second menu.
// Asks at row 23, column 6 until P or T; for T asks the sound question at the cursor until
// Y or N. Sets MODE: 3 practice, 1 test with sound, 2 test without.
void ask_practice_or_test(services& rt);

class foyer : public program {
 public:
  explicit foyer(services& rt) : rt_(rt) {}
  void run() override;

 private:
  void set_up_screen();
  int ask_choice();

  services& rt_;
  std::string choice_text;
  float choice = 0;
};

}  // namespace kolvari
