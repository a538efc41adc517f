#pragma once
// Every answer in memory and what the scheduler makes of them: the queries of a store, in
// plain C++. The SQLite store asks it over the answers it read; the page's store keeps one.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "progress/letters.h"
#include "progress/store.h"

namespace kolvari::progress {

// The letters confused in a missed spelled word, as a store keeps them; none for others.
std::vector<letter_pair> confusions_of(const answer& a);

class answer_log {
 public:
  answer_log() = default;
  explicit answer_log(std::vector<answer> answers) : answers_(std::move(answers)) {}

  void add(answer a) { answers_.push_back(std::move(a)); }
  const std::vector<answer>& answers() const { return answers_; }

  // As the store's functions of the same names say.
  std::vector<item_state> states() const;
  std::vector<item> due(day on) const;
  std::vector<item> fresh(const std::vector<item>& candidates, std::size_t at_most) const;
  std::optional<day> next_due() const;
  lesson_counts count_lesson(const std::string& lesson, const std::vector<std::string>& words,
                             day on) const;
  std::vector<missed_count> missed_most(std::size_t at_most) const;
  std::vector<int> answers_per_day(day last, int days) const;
  std::optional<double> comfortable_speed(int least_words) const;
  std::vector<confusion> confused_letters(int least) const;

 private:
  std::vector<answer> answers_;
};

}  // namespace kolvari::progress
