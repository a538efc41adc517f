#pragma once
// What a learner can turn on for themselves without changing any program: a mirror for
// left-handed signers, slow replay, and a missed sign shown again. All are off unless asked for.
#include <string>

namespace kolvari {

struct comforts {
  bool left_handed = false;  // every graphics stroke mirrored left to right, text not
  bool slow = false;         // every pause, hold and counting delay twice as long
  bool show_again = false;   // a lesson test's missed sign signed once more with its word
  bool operator==(const comforts&) const = default;
};

// "left-handed=on slow=off", as the trace gives them; " show-again=on" follows only when it
// is on, so that a trace without it reads as before it was there.
inline std::string comforts_text(const comforts& c) {
  return std::string("left-handed=") + (c.left_handed ? "on" : "off") +
         " slow=" + (c.slow ? "on" : "off") + (c.show_again ? " show-again=on" : "");
}

}  // namespace kolvari
