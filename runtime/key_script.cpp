#include "runtime/key_script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kolvari {

namespace {

struct named_key {
  std::string_view name;
  key_text key;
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
    for (int i = 0; i < 10; ++i) t.push_back({f[i], keys::extended(keys::f1 + i)});
    return t;
  }();
  return table;
}

}  // namespace

std::vector<scripted_key> parse_key_script(std::string_view script) {
  std::vector<scripted_key> out;
  double at = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c != '{') {
      out.push_back({at, key_text(1, c)});
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      out.push_back({at, "{"});
      ++i;
      continue;
    }
    const std::size_t close = script.find('}', i);
    if (close == std::string_view::npos)
      throw std::invalid_argument("key script: unclosed { at position " + std::to_string(i));
    const std::string_view name = script.substr(i + 1, close - i - 1);
    i = close;
    if (name.substr(0, 5) == "WAIT ") {
      const std::string number(name.substr(5));
      char* end = nullptr;
      const double s = std::strtod(number.c_str(), &end);
      if (end == number.c_str() || *end != '\0' || !(s >= 0) || !std::isfinite(s))
        throw std::invalid_argument("key script: bad {WAIT " + number + "}");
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
    if (!found) throw std::invalid_argument("key script: unknown key {" + std::string(name) + "}");
  }
  return out;
}

double parse_clock(std::string_view text) {
  const std::string t(text);
  int h = 0, m = 0;
  double s = 0;
  int used = 0;
  if (std::sscanf(t.c_str(), "%2d:%2d:%lf%n", &h, &m, &s, &used) != 3 ||
      used != static_cast<int>(t.size()) || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 60)
    throw std::invalid_argument("clock must be HH:MM:SS[.ff], not " + t);
  return h * 3600.0 + m * 60.0 + s;
}

void key_source::deliver(double now, key_buffer& keys) {
  while (next_ < script_.size() && script_[next_].at <= now && !keys.full())
    keys.push(script_[next_++].key);
}

double key_source::next_at() const {
  return used_up() ? std::numeric_limits<double>::infinity() : script_[next_].at;
}

}  // namespace kolvari
