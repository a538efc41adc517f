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

// The typed-ahead keys of a run, typed when they are due. A key that finds the buffer full
// waits for room instead of being lost: a script stands for a typist, who cannot type faster
// than the program reads.
class key_source {
 public:
  key_source() = default;
  explicit key_source(std::vector<scripted_key> script) : script_(std::move(script)) {}

  // Types the keys due by `now` into `keys`, as many as there is room for.
  void deliver(double now, key_buffer& keys);
  // When the next key is due; infinity when none is left.
  double next_at() const;
  bool used_up() const { return next_ >= script_.size(); }

 private:
  std::vector<scripted_key> script_;
  std::size_t next_ = 0;
};

// "HH:MM:SS[.ff]" as seconds since midnight; throws std::invalid_argument.
double parse_clock(std::string_view text);

}  // namespace kolvari
