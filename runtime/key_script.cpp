/*
 * Turns a typed-ahead script into keys with due times and pushes them into a key_buffer as the
 * clock passes those times. parse_key_script keeps a running time that waits only move forward, so
 * its keys come out in time order; key_source relies on that order and looks at nothing but its
 * next key. The readers of numbers and clock times check the whole form of a text before they
 * convert it, and text that is refused goes through excerpt on its way into an error message.
 */
#include "runtime/key_script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/trace.h"

namespace kolvari {

namespace {

struct named_key {
  std::string_view name;
  script_key key;
};

const std::vector<named_key>& named_keys() {
  static const std::vector<named_key> table = [] {
    std::vector<named_key> t = {
        {"ENTER", "\r"},
        {"ESC", "\x1b"},
        {"BS", "\b"},
        {"TAB", "\t"},
        {"UP", keys::extended(keys::up)},
        {"DOWN", keys::extended(keys::down)},
        {"LEFT", keys::extended(keys::left)},
        {"RIGHT", keys::extended(keys::right)},
        {"HOME", keys::extended(keys::home)},
        {"END", keys::extended(keys::end)},
        {"DEL", keys::extended(keys::del)},
    };
    static const char* const f[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    // The scan codes of F1 to F10 are consecutive: 59 for F1, so 59 + 9 = 68 for F10.
    for (int i = 0; i < 10; ++i) t.push_back({f[i], keys::extended(keys::f1 + i)});
    return t;
  }();
  return table;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The limit counts characters of the source, before escaping, so the result can be longer than
// `most`. Cutting first keeps the cut from splitting an escape.
std::string excerpt(std::string_view text, std::size_t most) {
  if (text.size() <= most) return quoted(text);
  std::string q = quoted(text.substr(0, most));
  q.insert(q.size() - 1, "...");
  return q;
}

std::string file_name_text(std::string_view name) {
  // An empty name is not plain, so it appears as an empty excerpt instead of leaving a gap in the
  // message.
  bool plain = !name.empty();
  for (const char ch : name) plain = plain && ch >= 32 && ch <= 126;
  return plain ? std::string(name) : excerpt(name);
}

std::string unquoted_excerpt(std::string_view text, std::size_t most) {
  std::string out;
  for (const char ch : text.substr(0, most)) {
    // Without the unsigned step a negative char would be widened with its sign, and %02X would
    // print eight digits instead of two.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126) {
      out += ch;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    }
  }
  if (text.size() > most) out += "...";
  return out;
}

// The form is checked by hand because strtod alone would also take hex, "inf", "nan" and leading
// spaces. ".5" and "5." pass, "." and "1e" do not. `value` is left untouched on failure.
bool read_decimal(std::string_view text, double& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && digit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && digit(text[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < text.size() && digit(text[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string t(text);
  const double v = std::strtod(t.c_str(), nullptr);
  // A well-formed text can still overflow: "1e999" becomes infinity.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

// "a{WAIT 1.5}b{ENTER}" gives a at 0, then b and Enter both at 1.5. A lone } is typed as itself.
std::vector<scripted_key> parse_key_script(std::string_view script) {
  if (script.size() > most_script_bytes)
    throw std::invalid_argument("key script: longer than " + std::to_string(most_script_bytes) +
                                " bytes");
  std::vector<scripted_key> out;
  out.reserve(script.size());  // at most a key a byte: no growth by copies
  double at = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c != '{') {
      out.push_back({at, std::string_view(&c, 1)});
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      out.push_back({at, "{"});
      ++i;
      continue;
    }
    const std::size_t close = script.find('}', i);
    if (close == std::string_view::npos)
      throw std::invalid_argument("key script: unclosed { at position " + std::to_string(i) + ": " +
                                  excerpt(script.substr(i)));
    const std::string_view name = script.substr(i + 1, close - i - 1);
    // Leaves i on the closing brace; the loop's own step then moves past it.
    i = close;
    if (name.substr(0, 5) == "WAIT ") {
      double s = 0;
      // The sum is checked too, since two finite waits can add up to infinity.
      if (!read_decimal(name.substr(5), s) || s < 0 || !std::isfinite(at + s))
        throw std::invalid_argument("key script: bad wait " + excerpt(name) +
                                    " (seconds, 0 or more)");
      at += s;
      continue;
    }
    bool found = false;
    for (const named_key& k : named_keys())
      if (k.name == name) {
        out.push_back({at, k.key});
        found = true;
        break;
      }
    // Names match exactly, so {enter} and {} end here as well.
    if (!found) throw std::invalid_argument("key script: unknown key " + excerpt(name));
  }
  return out;
}

double parse_clock(std::string_view text) {
  // HH:MM:SS with an optional .ff, each field exactly two digits.
  const bool form = (text.size() == 8 || text.size() == 11) && text[2] == ':' && text[5] == ':' &&
                    (text.size() == 8 || text[8] == '.');
  // Reads two digits without a bounds check, so it is called only once `form` has settled the
  // length; -1 marks a non-digit and fails the range test below.
  auto two = [&](std::size_t at) {
    return digit(text[at]) && digit(text[at + 1]) ? (text[at] - '0') * 10 + (text[at + 1] - '0') : -1;
  };
  const int h = form ? two(0) : -1, m = form ? two(3) : -1, s = form ? two(6) : -1;
  const int ff = !form ? -1 : text.size() == 11 ? two(9) : 0;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ff < 0)
    throw std::invalid_argument("must be HH:MM:SS or HH:MM:SS.ff, not " + excerpt(text));
  // 23:59:59.50 gives 82800 + 3540 + 59 + 0.5 = 86399.5.
  return h * 3600.0 + m * 60.0 + s + ff / 100.0;
}

// Room is tested before each push because next_ moves on whatever push returns. Of 20 keys due at
// once, an empty buffer takes 16 and the other 4 wait for a later call.
void key_source::deliver(double now, key_buffer& keys) {
  while (next_ < script_.size() && script_[next_].at <= now && !keys.full())
    keys.push(script_[next_++].key);
}

double key_source::next_at() const {
  return used_up() ? std::numeric_limits<double>::infinity() : script_[next_].at;
}

}  // namespace kolvari
