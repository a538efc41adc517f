#pragma once
// Values a program keeps for the learner from run to run, each under a name of its own; the
// front end keeps them where it keeps the learner's settings. The core knows no name.
#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace kolvari {

struct kept_key {
  std::string_view name;  // as the settings file writes it
  double fallback;        // until the learner chooses; one it does not hold means "none yet"
  double least, most, step;
  // A value the learner can have chosen.
  bool holds(double v) const {
    return std::isfinite(v) && v >= least && v <= most && std::floor(v / step) == v / step;
  }
};

class kept_values {
 public:
  double get(const kept_key& key) const {
    const auto it = values_.find(key.name);
    return it == values_.end() ? key.fallback : it->second;
  }
  // A value equal to the fallback is not kept: unchosen and chosen alike compare equal.
  void set(const kept_key& key, double value) {
    if (value == key.fallback) values_.erase(std::string(key.name));
    else values_[std::string(key.name)] = value;
  }
  bool operator==(const kept_values&) const = default;

 private:
  std::map<std::string, double, std::less<>> values_;
};

}  // namespace kolvari
