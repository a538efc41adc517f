#pragma once
// HANDSHOW, the alphabet viewer: a letter key shows the hand of that letter, ESC goes back to
// FOYER.
#include "runtime/suite.h"

namespace kolvari {

class handshow : public program {
 public:
  explicit handshow(services& rt) : rt_(rt) {}
  void run() override;

 private:
  void set_up_screen();
  void print_prompt();
  void wait_for_key();

  static constexpr double letter_hold = 1;

  services& rt_;
  key_text key;
};

}  // namespace kolvari
