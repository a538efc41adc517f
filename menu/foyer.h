#pragma once
// FOYER, the main menu: title, seven choices, the practice/test and sound questions, MODE,
// and the hand-over to the chosen program.
#include "runtime/suite.h"

namespace kolvari {

class foyer : public program {
 public:
  explicit foyer(services& rt) : rt_(rt) {}
  void run() override;

 private:
  services& rt_;
};

}  // namespace kolvari
