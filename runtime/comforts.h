#pragma once
// What a learner can turn on for themselves without changing any program: a mirror for
// left-handed signers and slow replay. Both are off unless asked for.
#include <string>

namespace kolvari {

struct comforts {
  bool left_handed = false;  // every graphics stroke mirrored left to right, text not
  bool slow = false;         // every pause, hold and counting delay twice as long
  bool operator==(const comforts&) const = default;
};

// "left-handed=on slow=off", as the trace gives them.
inline std::string comforts_text(const comforts& c) {
  return std::string("left-handed=") + (c.left_handed ? "on" : "off") +
         " slow=" + (c.slow ? "on" : "off");
}

}  // namespace kolvari
