#pragma once
// What a learner can turn on for themselves without changing any program: a mirror for
// left-handed signers, slow replay, a missed sign shown again, a palette of high contrast and
// sounds made visible. All are off unless asked for.
#include <string>

namespace kolvari {

struct comforts {
  bool left_handed = false;  // every graphics stroke mirrored left to right, text not
  bool slow = false;         // every pause, hold and counting delay twice as long
  bool show_again = false;     // a lesson test's missed sign signed once more with its word
  bool high_contrast = false;  // every text and stroke at 7:1 or more on black, the frame 3:1
  bool show_sounds = false;    // every sound seen: the frame flashes or the edge is marked
  bool operator==(const comforts&) const = default;
};

// "left-handed=on slow=off", as the trace gives them; the later ones only while on, so that
// a trace without them reads as it always did.
inline std::string comforts_text(const comforts& c) {
  return std::string("left-handed=") + (c.left_handed ? "on" : "off") +
         " slow=" + (c.slow ? "on" : "off") + (c.show_again ? " show-again=on" : "") +
         (c.high_contrast ? " high-contrast=on" : "") + (c.show_sounds ? " show-sounds=on" : "");
}

}  // namespace kolvari
