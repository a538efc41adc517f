#pragma once
// ANNEX, the second menu ("More Choices"): the describing words, feelings and emotions
// lessons, reading fingerspelling, and the way back to FOYER. TRAITS, MOODS, HEARTS and
// QUIZWORD hand back here.
#include "runtime/suite.h"

namespace kolvari {

class annex : public program {
 public:
  explicit annex(services& rt) : rt_(rt) {}
  void run() override;

 private:
  services& rt_;
};

}  // namespace kolvari
