#pragma once
// A class's report for its teacher: each learner's latest outcome and counts for every item
// asked, made from the answers of many learners, whether read from the LRS or from the CSV
// files the learners' `progress --csv` (or the page's download) wrote.
//
//   class_report report({since, until});
//   for (...) report.add(answer);            // any order, any number of learners
//   write_report_csv(std::cout, report.rows());
//
// What it is given comes from outside: names are never trusted to be short or harmless, and
// the report holds no more than `most_rows` learner-and-item rows.
#include <array>
#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "progress/day.h"
#include "progress/store.h"

namespace kolvari::progress {

// One answer of one learner.
struct class_answer {
  std::string learner;
  item asked;
  outcome result = outcome::first_try;
  day on = 0;
  int second = 0;
};

// The days a report covers, both ends included; an end not given is open.
struct report_range {
  std::optional<day> since, until;
  bool holds(day d) const { return (!since || d >= *since) && (!until || d <= *until); }
};

struct report_row {
  std::string learner;
  item what;
  outcome latest = outcome::first_try;
  day latest_on = 0;
  std::array<int, 3> counts{};  // of first_try, second_try, missed, in the range
};

class class_report {
 public:
  // More learner-and-item rows than a class of any size asks: past it, answers are refused.
  static constexpr std::size_t most_rows = 2'000'000;

  explicit class_report(report_range range = {}, std::size_t at_most = most_rows)
      : range_(range), at_most_(at_most) {}
  // False when the answer would make a row past `at_most` (it is not counted). An answer
  // outside the range is passed over.
  bool add(const class_answer& a);
  // Adds what `other` counted (its range is not looked at again); false, adding nothing, when
  // the rows would pass `at_most`.
  bool merge(const class_report& other);
  // Sorted by learner, then by item.
  std::vector<report_row> rows() const;

 private:
  struct latest_seen {
    outcome result;
    day on;
    int second;
  };
  struct tally {
    latest_seen latest;
    std::array<int, 3> counts{};
  };
  report_range range_;
  std::size_t at_most_;
  std::map<std::pair<std::string, item>, tally> rows_;
};

// One row per learner and item: learner,kind,lesson,item,latest,day,first,second,missed.
void write_report_csv(std::ostream& out, const std::vector<report_row>& rows);
// One row per learner, one column per item asked of anyone: 2 right at the first try, 1 at the
// second, 0 missed, empty never asked, by the latest answer.
void write_report_matrix(std::ostream& out, const std::vector<report_row>& rows);
// A page to print: a bar per learner and one per lesson, of their items' latest outcomes.
std::string report_html(const std::vector<report_row>& rows, const report_range& range);

// A matrix column's name for an item: "CURTAIN1: THEATER", "letter: A", "word: CUE".
std::string item_heading(const item& what);
// The outcome as the report writes it: first, second, missed.
std::string report_outcome_name(outcome o);

// Reads one learner's `progress --csv` file (of any version: a file without the learner
// column, or with it empty, is `fallback_learner`'s) and hands each answer to `each`. False,
// with `why` ("line 7: no such outcome: maybe"), for a file that is not such a file; the answers
// before the fault were handed on.
struct csv_limits {
  std::size_t longest_record = 16 * 1024;  // bytes, quoted line ends included
  std::size_t longest_name = 256;          // a learner, lesson or item
  std::size_t most_records = 50'000'000;
};
bool read_answers_csv(std::istream& in, const std::string& fallback_learner,
                      const std::function<bool(const class_answer&)>& each, std::string& why,
                      const csv_limits& limits = {});

// Text as UTF-8 that other programs read as it is: a byte that is no part of a character is
// U+FFFD, and a NUL is written \x00.
std::string readable_text(const std::string& text);
// A CSV field as the suite writes it: quoted where it must be, and a text a spreadsheet
// would take for a formula written after an apostrophe.
std::string csv_field(const std::string& text);

}  // namespace kolvari::progress
