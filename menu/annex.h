#pragma once
// ANNEX, the second menu ("More Choices"): the lessons it is handed, each with the words it
// teaches, and the way back to FOYER. Those lessons hand back here. Esc at the choice goes
// back to FOYER, at the practice or test and the sound questions back to the choice.
#include <string>
#include <vector>

#include "menu/menu_screen.h"
#include "runtime/suite.h"

namespace kolvari {

// One of ANNEX's lessons as its menu lists it.
struct annex_choice {
  const char* title;               // "Traits"
  std::vector<const char*> lines;  // what follows the dash, one text a row
  const char* program = nullptr;   // handed over to
  bool practice_only = false;      // MODE 3 without asking
};

class annex : public program {
 public:
  annex(services& rt, std::vector<annex_choice> choices);
  void run() override;

 private:
  services& rt_;
  std::vector<annex_choice> choices_;
  std::vector<std::string> texts_;
  std::vector<menu_row> rows_;
};

}  // namespace kolvari
