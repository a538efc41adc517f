#pragma once
// A headless front end at which the learner toggles comforts, for tests of what is kept.
#include <utility>
#include <vector>

#include "runtime/comforts.h"
#include "frontends/headless/headless.h"

namespace kolvari::testing {

class toggling_frontend : public headless_frontend {
 public:
  // At each time, these comforts are flipped.
  std::vector<std::pair<double, comforts>> flips;
  comforts comforts_wanted(comforts in_effect) override {
    while (!flips.empty() && now() >= flips.front().first) {
      in_effect.left_handed ^= flips.front().second.left_handed;
      in_effect.slow ^= flips.front().second.slow;
      flips.erase(flips.begin());
    }
    return in_effect;
  }
};

}  // namespace kolvari::testing
