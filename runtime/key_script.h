#pragma once
// Keys typed ahead, written as a script: what a front end feeds the core instead of a typist.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/keyboard.h"

namespace kolvari {

// A key in three bytes instead of a string: a script may hold a million of them.
class script_key {
 public:
  script_key() = default;
  script_key(std::string_view k)  // NOLINT: keys are written as texts
      : size_(static_cast<std::uint8_t>(k.size() < 2 ? k.size() : 2)) {
    for (std::size_t i = 0; i < size_; ++i) bytes_[i] = k[i];
  }
  script_key(const char* k) : script_key(std::string_view(k)) {}  // NOLINT
  script_key(const key_text& k) : script_key(std::string_view(k)) {}  // NOLINT
  operator key_text() const { return key_text(bytes_, size_); }  // NOLINT
  friend bool operator==(const script_key&, const script_key&) = default;

 private:
  char bytes_[2] = {};
  std::uint8_t size_ = 0;
};

struct scripted_key {
  double at;  // virtual seconds
  script_key key;
};

// The longest script read, in bytes: longer ones are refused rather than held in memory.
inline constexpr std::size_t most_script_bytes = 1 << 20;

// Plain characters are typed as themselves; {ENTER} {ESC} {BS} {TAB} {F1}..{F10} {UP} {DOWN}
// {LEFT} {RIGHT} {HOME} {END} {DEL} name keys; {WAIT s} delays the keys after it; {{ is a brace.
// Throws std::invalid_argument on a name it does not know or a script over most_script_bytes;
// the message quotes at most a short, escaped piece of the text.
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

// "HH:MM:SS" or "HH:MM:SS.ff" as seconds since midnight; throws std::invalid_argument.
double parse_clock(std::string_view text);

// A piece of text fit for a one-line message: at most `most` characters, control and other
// bytes escaped, "..." where it was cut.
std::string excerpt(std::string_view text, std::size_t most = 60);
// A file's name in a message: as it is when it is plain printable text, else as an excerpt,
// so that no name can end a line or forge another.
std::string file_name_text(std::string_view name);
// The same without quotes, for a parser's own words that quote what they name themselves.
std::string unquoted_excerpt(std::string_view text, std::size_t most = 100);

// A plain decimal number (digits with an optional sign, point and exponent; no hex, no
// "inf" or "nan"), finite; nullopt-like false when the text is anything else.
bool read_decimal(std::string_view text, double& value);

}  // namespace kolvari
