// Our scheduler against an independent implementation's due days (tests/progress/oracle,
// regenerated and compared in test.sh).
#include "progress/fsrs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kolvari::progress {
namespace {

// Replays review histories from a text file through the scheduler and compares each step with the
// values stored there. Each line of the file becomes a history of expected reviews, and the first
// test carries the memory from one review to the next. The second test needs no file and checks
// how grades and elapsed time compare.
struct expected_review {
  int day = 0;
  grade g = grade::good;
  int interval = 0, due = 0;
  double stability = 0, difficulty = 0;
};

struct history {
  std::string name;
  std::vector<expected_review> reviews;
};

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  // An empty part in the middle is kept and one at the very end is not: "a||b" gives three parts,
  // "a|b|" two.
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

std::vector<history> read_cases() {
  std::ifstream in(std::string(KOLVARI_SOURCE_DIR) + "/tests/progress/oracle/fsrs_cases.txt");
  std::vector<history> cases;
  for (std::string line; std::getline(in, line);) {
    const auto fields = split(line, '|');
    // Lines without exactly three fields, such as blank ones, are passed over.
    if (fields.size() != 3) continue;
    const auto asked = split(fields[1], ' '), results = split(fields[2], ' ');
    history h{fields[0], {}};
    // Stops at the shorter list; the check after the loop reports a difference in length.
    for (std::size_t i = 0; i < asked.size() && i < results.size(); ++i) {
      expected_review r;
      const auto colon = asked[i].find(':');
      r.day = std::stoi(asked[i].substr(0, colon));
      const char g = asked[i][colon + 1];
      // An entry "12:H" is day 12, graded hard. Letters other than A and H count as good.
      r.g = g == 'A' ? grade::again : g == 'H' ? grade::hard : grade::good;
      const auto values = split(results[i], ',');
      r.interval = std::stoi(values.at(0));
      r.due = std::stoi(values.at(1));
      r.stability = std::stod(values.at(2));
      r.difficulty = std::stod(values.at(3));
      h.reviews.push_back(r);
    }
    EXPECT_EQ(h.reviews.size(), asked.size()) << line;
    cases.push_back(std::move(h));
  }
  return cases;
}

TEST(Scheduler, GivesTheReferenceDueDaysForEveryHistory) {
  const auto cases = read_cases();
  // A missing file gives no cases, which would otherwise pass.
  ASSERT_GE(cases.size(), 50u);
  for (const history& h : cases) {
    memory m;
    int last_day = 0;
    for (std::size_t i = 0; i < h.reviews.size(); ++i) {
      const expected_review& r = h.reviews[i];
      // The scheduler takes the days since the last review, while the file has days from the
      // start.
      const scheduled s = review(m, r.day - last_day, r.g);
      SCOPED_TRACE(h.name + ", review " + std::to_string(i + 1));
      EXPECT_EQ(s.interval, r.interval);
      EXPECT_EQ(r.day + s.interval, r.due);
      EXPECT_NEAR(s.after.stability, r.stability, 1e-7);
      EXPECT_NEAR(s.after.difficulty, r.difficulty, 1e-7);
      // Carries on with our own result, so an error would grow along the history.
      m = s.after;
      last_day = r.day;
    }
  }
}

TEST(Scheduler, OrdersTheGradesAndForgetsWithTime) {
  const memory fresh;
  const int again = review(fresh, 0, grade::again).interval;
  const int hard = review(fresh, 0, grade::hard).interval;
  const int good = review(fresh, 0, grade::good).interval;
  EXPECT_LT(again, hard);
  EXPECT_LT(hard, good);
  EXPECT_NEAR(retrievability(0, 5), 1.0, 1e-12);
  // Stability is the time in which recall falls to the desired 90 %.
  EXPECT_NEAR(retrievability(5, 5), 0.9, 1e-6);
  EXPECT_GT(retrievability(1, 5), retrievability(30, 5));
}

}  // namespace
}  // namespace kolvari::progress
