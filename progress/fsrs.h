#pragma once
// The scheduler: FSRS-6 with its published default weights and a desired retention of 0.9,
// in whole days, with no fuzz and no steps within a day. A learner's memory of an item is a
// pure function of its answers: replay them through `review` in order.
#include <array>

namespace kolvari::progress {

// The learner never grades: right at the first try is good, at the second hard, a miss again.
enum class grade { again = 1, hard = 2, good = 3 };

struct memory {
  double stability = 0;   // days until recall falls to 90 %
  double difficulty = 0;  // 1 (easy) to 10
  bool is_new() const { return stability == 0 && difficulty == 0; }
};

struct scheduled {
  memory after;
  int interval = 0;  // whole days from the review to when it is due
};

inline constexpr std::array<double, 21> default_weights = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
inline constexpr double desired_retention = 0.9;
inline constexpr int maximum_interval = 36500;

// The memory after answering with `g`, `elapsed_days` after the review before (ignored for
// an item never asked), and the days until it is due again.
scheduled review(const memory& before, int elapsed_days, grade g);

// The chance of recall `elapsed_days` after a review that left `stability`.
double retrievability(int elapsed_days, double stability);

}  // namespace kolvari::progress
