#pragma once
// Keys typed ahead, written as a script: what a front end feeds the core instead of a typist.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/keyboard.h"

namespace kolvari {

struct scripted_key {
  double at;  // virtual seconds
  key_text key;
};

// Plain characters are typed as themselves; {ENTER} {ESC} {BS} {TAB} {F1}..{F10} {UP} {DOWN}
// {LEFT} {RIGHT} {HOME} {END} {DEL} name keys; {WAIT s} delays the keys after it; {{ is a brace.
// Throws std::invalid_argument on a name it does not know.
std::vector<scripted_key> parse_key_script(std::string_view script);

// "HH:MM:SS[.ff]" as seconds since midnight; throws std::invalid_argument.
double parse_clock(std::string_view text);

}  // namespace kolvari
