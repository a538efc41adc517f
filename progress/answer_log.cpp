/*
 * Folds answers into a summary and answers questions from it: which items are due, new or often
 * missed, which letters are confused, what speed is comfortable. Both the constructor and add()
 * count an answer with count_answer() and carry its item's state forward with after(), where
 * review() sets the next interval. The queries read the summary, not the answers. A log made from
 * a summary keeps no answers and calls the function it was given when an item's history must be
 * replayed.
 */
#include "progress/answer_log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "progress/codes.h"

namespace kolvari::progress {
namespace {

// Spaces, digits and punctuation drop out and case is levelled, so "Ice-cream" and "ICE CREAM"
// compare as equal.
std::string upper_letters(const std::string& text) {
  std::string letters;
  for (const char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters;
}

}  // namespace

// The table is indexed by the outcome's value, so its order must follow the enumerators' and a new
// outcome needs an entry here and in outcome_name().
grade grade_of(outcome o) {
  constexpr grade grades[] = {grade::good, grade::hard, grade::again};
  return grades[static_cast<std::size_t>(o)];
}

std::string kind_name(item_kind k) {
  return code_of(kind_codes, k);
}

std::string outcome_name(outcome o) {
  constexpr const char* names[] = {"first try", "second try", "missed"};
  return code_of(names, o);
}

std::vector<letter_pair> confusions_of(const answer& a) {
  if (a.asked.kind != item_kind::word || a.result != outcome::missed) return {};
  // Lined up as the program that asked lines them up, so a letter missed out is no confusion
  // of every letter after it.
  return progress::confused_letters(upper_letters(a.asked.name), upper_letters(a.typed));
}

item_state after(item_state st, const answer& a) {
  // A state with no answers yet does not know its item and takes it from the first one.
  if (st.asked == 0) st.what = a.asked;
  // The days since the last answer go into the review, so this must come before last_asked is
  // overwritten below.
  const scheduled next = review(st.remembered, a.on - st.last_asked, grade_of(a.result));
  st.remembered = next.after;
  st.last_asked = a.on;
  st.due = a.on + next.interval;
  st.last = a.result;
  ++st.asked;
  if (a.result == outcome::missed) ++st.missed;
  return st;
}

std::map<item, item_state> replay(const std::vector<answer>& answers) {
  // Pointers are sorted instead of copies; they stay good because `answers` is not changed here.
  std::vector<const answer*> all;
  all.reserve(answers.size());
  for (const answer& a : answers) all.push_back(&a);
  std::stable_sort(all.begin(), all.end(),
                   [](const answer* a, const answer* b) { return a->on < b->on; });
  std::map<item, item_state> by_item;
  for (const answer* a : all) {
    // An item met for the first time gets an empty state, which after() recognises by asked == 0.
    item_state& st = by_item[a->asked];
    st = after(std::move(st), *a);
  }
  return by_item;
}

void tally_speed(speed_tally& tally, const answer& a) {
  // Written as !(speed > 0) so that NaN is turned away too; infinity has no whole number to round
  // to.
  if (a.asked.kind != item_kind::word || !(a.speed > 0) || !std::isfinite(a.speed)) return;
  // A speed goes to its nearest half letter: 2.3 a second gives 4.6, key 5, which is read back as
  // 2.5.
  auto& [right, asked] = tally[static_cast<int>(std::lround(a.speed * 2))];
  ++asked;
  if (a.result == outcome::first_try) ++right;
}

std::optional<double> comfortable_speed_of(const speed_tally& tally, int least_words) {
  std::optional<double> fastest;
  for (const auto& [half, counts] : tally) {
    const auto [right, asked] = counts;
    // The map runs from slow to fast, so the last speed that passes wins, even past a slower one
    // that failed. Four in five must be right: 8 of 10 passes (40 >= 40), 7 of 9 does not (35 <
    // 36).
    if (asked >= least_words && right * 5 >= asked * 4) fastest = half / 2.0;
  }
  return fastest;
}

void count_answer(answer_summary& summary, const answer& a) {
  tally_speed(summary.speeds, a);
  ++summary.per_day[a.on];
  for (const letter_pair& p : confusions_of(a)) ++summary.confusions[{p.shown, p.typed}];
}

answer_log::answer_log(std::vector<answer> answers) : answers_(std::move(answers)) {
  summary_.states = replay(answers_);
  for (const answer& a : answers_) count_answer(summary_, a);
}

answer_log::answer_log(answer_summary summary, item_answers earlier)
    : summary_(std::move(summary)), earlier_(std::move(earlier)) {}

void answer_log::add(answer a) {
  // These tallies do not depend on the order of the answers, so they are right for a late-dated
  // answer too; the state is what needs care.
  count_answer(summary_, a);
  item_state& st = summary_.states[a.asked];
  if (st.asked == 0 || a.on >= st.last_asked) {
    st = after(std::move(st), a);
    if (!earlier_) answers_.push_back(std::move(a));
    return;
  }
  // Dated before an answer kept earlier: the item's answers again, in calendar order.
  std::vector<answer> its;
  if (earlier_) {
    its = earlier_(a.asked);
  } else {
    for (const answer& k : answers_)
      if (k.asked == a.asked) its.push_back(k);
  }
  // Whatever `earlier_` returns, one state can come only from this item's answers. It must not
  // hold `a` yet, or `a` would count twice.
  std::erase_if(its, [&a](const answer& k) { return !(k.asked == a.asked); });
  // Put last, so that the stable sort in replay() places it after kept answers of the same day.
  its.push_back(a);
  // `its` holds at least `a` and a single item, so the map has exactly one entry.
  st = replay(its).begin()->second;
  if (!earlier_) answers_.push_back(std::move(a));
}

const item_state* answer_log::state_of(const item& what) const {
  const auto it = summary_.states.find(what);
  return it == summary_.states.end() ? nullptr : &it->second;
}

std::vector<item_state> answer_log::states() const {
  std::vector<item_state> result;
  result.reserve(summary_.states.size());
  for (const auto& [key, st] : summary_.states) result.push_back(st);
  return result;
}

std::vector<item> answer_log::due(day on) const {
  std::vector<item_state> all = states();
  std::erase_if(all, [on](const item_state& s) { return s.due > on; });
  // Longest overdue first; of those due on one day, the least stable memory first.
  std::stable_sort(all.begin(), all.end(), [](const item_state& a, const item_state& b) {
    return a.due != b.due ? a.due < b.due : a.remembered.stability < b.remembered.stability;
  });
  std::vector<item> items;
  for (const item_state& s : all) items.push_back(s.what);
  return items;
}

std::vector<item> answer_log::fresh(const std::vector<item>& candidates,
                                    std::size_t at_most) const {
  std::vector<item> items;
  for (const item& c : candidates) {
    if (items.size() >= at_most) break;
    // Candidates given twice are taken once, and the order of the candidates is kept.
    if (!summary_.states.contains(c) && std::find(items.begin(), items.end(), c) == items.end())
      items.push_back(c);
  }
  return items;
}

std::optional<day> answer_log::next_due() const {
  std::optional<day> first;
  for (const item_state& s : states()) {
    if (!first || s.due < *first) first = s.due;
  }
  return first;
}

lesson_counts answer_log::count_lesson(const std::string& lesson,
                                       const std::vector<std::string>& words, day on) const {
  const std::map<item, item_state>& by_item = summary_.states;
  lesson_counts counts;
  std::set<std::string> seen;
  for (const std::string& w : words) {
    if (!seen.insert(w).second) continue;
    const auto it = by_item.find(item::sign(lesson, w));
    if (it == by_item.end()) {
      ++counts.fresh;
      continue;
    }
    // A word can be learned and due at once; a fresh one is neither.
    if (it->second.last != outcome::missed) ++counts.learned;
    if (it->second.due <= on) ++counts.due;
  }
  return counts;
}

std::vector<missed_count> answer_log::missed_most(std::size_t at_most) const {
  std::vector<missed_count> missed;
  for (const item_state& s : states()) {
    if (s.missed > 0 && s.what.kind != item_kind::letter)
      missed.push_back({s.what, s.missed, s.asked});
  }
  std::stable_sort(missed.begin(), missed.end(), [](const missed_count& a, const missed_count& b) {
    return a.missed > b.missed;
  });
  if (missed.size() > at_most) missed.resize(at_most);
  return missed;
}

std::vector<int> answer_log::answers_per_day(day last, int days) const {
  std::vector<int> counts(static_cast<std::size_t>(std::max(days, 0)), 0);
  if (days <= 0) return counts;
  // Index 0 is the earliest day and the final index is `last`: for 7 days, `first` is `last` - 6.
  // Days without answers keep their 0.
  const day first = last - days + 1;
  for (auto it = summary_.per_day.lower_bound(first);
       it != summary_.per_day.end() && it->first <= last; ++it)
    counts[static_cast<std::size_t>(it->first - first)] = it->second;
  return counts;
}

std::optional<double> answer_log::comfortable_speed(int least_words) const {
  return comfortable_speed_of(summary_.speeds, least_words);
}

std::vector<confusion> answer_log::confused_letters(int least) const {
  std::vector<confusion> pairs;
  for (const auto& [letters, n] : summary_.confusions)
    if (n >= least) pairs.push_back({letters.first, letters.second, n});
  // The most often first; of equal counts, in the order of the letters.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const confusion& a, const confusion& b) { return a.count > b.count; });
  return pairs;
}

}  // namespace kolvari::progress
