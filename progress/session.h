#pragma once
// What the learner has done and where a run's answers go: the store and the run's day, as
// the entry point hands them to whoever makes the programs. Programs record through it; the
// time of day comes from the run's clock.
#include <cmath>
#include <string>

#include "progress/day.h"
#include "progress/store.h"

namespace kolvari::progress {

struct session {
  store& answers;
  day today = 0;

  // `clock_seconds` is the run's time of day; a clock past midnight keeps the run's day.
  // `took`: how long the question waited for the answer.
  void record(item asked, std::string typed, outcome result, double clock_seconds, double speed = 0,
              double took = 0) {
    answers.record(
        {std::move(asked), std::move(typed), result, speed, today, second_of(clock_seconds), took});
  }
  // A test of `questions` questions finished with `right` of them right.
  void finished_test(std::string lesson, int right, int questions, double clock_seconds) {
    answers.record_test({std::move(lesson), right, questions, today, second_of(clock_seconds)});
  }

 private:
  static int second_of(double clock_seconds) {
    double s = std::fmod(clock_seconds, 86400.0);
    if (!(s >= 0)) s = 0;
    return static_cast<int>(s);
  }
};

// A test's tries as the store counts them: wrong tries before the right one, or missed.
inline outcome outcome_of(int wrong_tries, bool right) {
  if (!right) return outcome::missed;
  return wrong_tries == 0 ? outcome::first_try : outcome::second_try;
}

}  // namespace kolvari::progress
