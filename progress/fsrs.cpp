#include "progress/fsrs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kolvari::progress {
namespace {

constexpr auto& w = default_weights;
constexpr double s_min = 0.001, s_max = 36500;

// The published scheduler rounds most intermediate values to 8 decimals, halves away from
// zero, from the exact binary value; so do we, or due days drift apart at the edges.
double fixed8_exactly(double x) {
  char exact[512];
  std::snprintf(exact, sizeof exact, "%.120f", x);
  // A leading zero takes the carry of 9.99999999|5.
  std::string s = std::string("0") + exact;
  const std::size_t cut = s.find('.') + 9;
  const bool up = s[cut] >= '5';
  s.resize(cut);
  for (std::size_t i = s.size(); up && i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] == '9') {
      s[i] = '0';
    } else {
      ++s[i];
      break;
    }
  }
  return std::strtod(s.c_str(), nullptr);
}

double fixed8(double x) {
  if (x < 0) return -fixed8(-x);
  // Scaled in binary, the product is off by an ulp at most: only a value that close to a
  // half needs the exact decimal digits. n / 1e8 is then the double nearest the decimal.
  const double scaled = x * 1e8;
  const double whole = std::floor(scaled);
  const double margin = 8 * (std::nextafter(scaled, INFINITY) - scaled);
  if (scaled > 0x1p52 || std::abs(scaled - whole - 0.5) <= margin) return fixed8_exactly(x);
  return (scaled - whole > 0.5 ? whole + 1 : whole) / 1e8;
}

// Halves up, as the reference does for its intervals.
double round_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

double clamp(double v, double lo, double hi) {
  return std::min(std::max(v, lo), hi);
}

double decay() {
  return -w[20];
}
double factor() {
  static const double f = fixed8(std::exp(std::log(0.9) / decay()) - 1);
  return f;
}
double interval_modifier() {
  static const double m = fixed8((std::pow(desired_retention, 1 / decay()) - 1) / factor());
  return m;
}

double init_stability(grade g) {
  return std::max(w[static_cast<int>(g) - 1], 0.1);
}
double init_difficulty(int g) {
  return fixed8(w[4] - std::exp((g - 1) * w[5]) + 1);
}

double next_difficulty(double d, grade g) {
  const double delta = -w[6] * (static_cast<int>(g) - 3);
  const double damped = d + fixed8(delta * (10 - d) / 9);
  const int easy = 4;
  return clamp(fixed8(w[7] * init_difficulty(easy) + (1 - w[7]) * damped), 1, 10);
}

double recall_stability(double d, double s, double r, grade g) {
  const double hard_penalty = g == grade::hard ? w[15] : 1;
  return fixed8(clamp(s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) *
                                   (std::exp((1 - r) * w[10]) - 1) * hard_penalty),
                      s_min, s_max));
}

double forget_stability(double d, double s, double r) {
  return fixed8(
      clamp(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]),
            s_min, s_max));
}

int next_interval(double s) {
  return static_cast<int>(
      std::min(std::max(1.0, round_half_up(s * interval_modifier())), double{maximum_interval}));
}

memory after_answer(const memory& m, int elapsed_days, grade g) {
  if (m.is_new()) return {init_stability(g), clamp(init_difficulty(static_cast<int>(g)), 1, 10)};
  const double r = retrievability(elapsed_days, m.stability);
  const double s = g == grade::again
                       ? clamp(m.stability, s_min, forget_stability(m.difficulty, m.stability, r))
                       : recall_stability(m.difficulty, m.stability, r, g);
  return {s, next_difficulty(m.difficulty, g)};
}

}  // namespace

double retrievability(int elapsed_days, double stability) {
  return fixed8(std::pow(1 + factor() * elapsed_days / stability, decay()));
}

scheduled review(const memory& before, int elapsed_days, grade g) {
  elapsed_days = std::max(elapsed_days, 0);
  // The grades' intervals are kept in order, again < hard < good, so each needs the ones
  // below it.
  const int again = next_interval(after_answer(before, elapsed_days, grade::again).stability);
  const int hard = next_interval(after_answer(before, elapsed_days, grade::hard).stability);
  const int good = next_interval(after_answer(before, elapsed_days, grade::good).stability);
  const int again_days = std::min(again, hard);
  const int hard_days = std::max(hard, again_days + 1);
  const int good_days = std::max(good, hard_days + 1);
  const int days = g == grade::again ? again_days : g == grade::hard ? hard_days : good_days;
  return {after_answer(before, elapsed_days, g), days};
}

}  // namespace kolvari::progress
