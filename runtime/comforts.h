#pragma once
// What a learner can turn on for themselves without changing any program: a mirror for
// left-handed signers, slow replay, a missed sign shown again, a palette of high contrast and
// sounds made visible. All are off unless asked for.
#include <string>
#include <string_view>

namespace kolvari {

struct comforts {
  bool left_handed = false;    // every graphics stroke mirrored left to right, text not
  bool slow = false;           // every pause, hold and counting delay twice as long
  bool show_again = false;     // a lesson test's missed sign signed once more with its word
  bool high_contrast = false;  // every text and stroke at 7:1 or more on black, the frame 3:1
  bool show_sounds = false;    // every sound seen: the frame flashes or the edge is marked
  bool operator==(const comforts&) const = default;
};

// Each comfort by the name the trace and the settings give it, in their order. Those after
// the first two are named only while on, so that a trace or a settings file of a learner
// who never turned one on reads as it always did.
struct comfort_field {
  std::string_view name;
  bool comforts::*on;
  bool always_named;
};
inline constexpr comfort_field comfort_fields[] = {
    {"left-handed", &comforts::left_handed, true},
    {"slow", &comforts::slow, true},
    {"show-again", &comforts::show_again, false},
    {"high-contrast", &comforts::high_contrast, false},
    {"show-sounds", &comforts::show_sounds, false},
};

// "left-handed=on slow=off", as the trace gives them.
inline std::string comforts_text(const comforts& c) {
  std::string text;
  for (const comfort_field& f : comfort_fields)
    if (f.always_named || c.*f.on) {
      if (!text.empty()) text += ' ';
      text += f.name;
      text += c.*f.on ? "=on" : "=off";
    }
  return text;
}

}  // namespace kolvari
