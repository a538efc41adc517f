#pragma once
// Every answer in memory and what the scheduler makes of them: the queries of a store, in
// plain C++. The SQLite store asks it over the answers it read; the page's store keeps one.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "progress/letters.h"
#include "progress/store.h"

namespace kolvari::progress {

// The letters confused in a missed spelled word, as a store keeps them; none for others.
std::vector<letter_pair> confusions_of(const answer& a);

// The item's state after one more answer, given on or after the day of its last one.
item_state after(item_state st, const answer& a);
// Each item's state after its answers, replayed in calendar order (answers of one day in the
// order given): a run dated earlier than answers kept before it still schedules in order.
std::map<item, item_state> replay(const std::vector<answer>& answers);
// The speed tallies of comfortable_speed(): half letters a second -> (right at the first try,
// asked), of the spelled words given with a speed.
using speed_tally = std::map<int, std::pair<int, int>>;
void tally_speed(speed_tally& tally, const answer& a);
std::optional<double> comfortable_speed_of(const speed_tally& tally, int least_words);

// What the queries ask of the answers, kept as they come: each item's state, the speed
// tallies, the answers of each day and the letters confused. The page keeps it beside its
// answers, so that it need not read them.
using day_counts = std::map<day, int>;
using confusion_counts = std::map<std::pair<char, char>, int>;
struct answer_summary {
  std::map<item, item_state> states;
  speed_tally speeds;
  day_counts per_day;
  confusion_counts confusions;
};
void count_answer(answer_summary& summary, const answer& a);

// An item's answers, in the order they were given, for an answer dated before the item's last.
using item_answers = std::function<std::vector<answer>(const item&)>;

class answer_log {
 public:
  answer_log() = default;
  explicit answer_log(std::vector<answer> answers);
  // A log that holds no answers, only what they left: an answer dated before its item's last
  // one asks `earlier` for the item's answers.
  answer_log(answer_summary summary, item_answers earlier);

  // Each item's state follows its answers as they are added, so that the queries cost what
  // the items cost, not what the answers cost.
  void add(answer a);
  // The answers held: none for a log made from a summary.
  const std::vector<answer>& answers() const { return answers_; }
  const answer_summary& summary() const { return summary_; }
  // The item's state, when it was asked.
  const item_state* state_of(const item& what) const;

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
  answer_summary summary_;
  item_answers earlier_;
};

}  // namespace kolvari::progress
