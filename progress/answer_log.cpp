/*
 * Derives what the scheduler and the reports need by replaying the kept answers; no result is
 * stored, so a query works through the log again. The replay in states() feeds due, next_due,
 * count_lesson and missed_most, while the other queries read the answers directly. The replay
 * hands items out in the order of item's operator<, which due and missed_most fall back on for
 * ties.
 */
#include "progress/answer_log.h"

#include "progress/codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace kolvari::progress {
namespace {

// Digits, blanks and punctuation drop out, so "it's 5" becomes "ITS". The casts to unsigned char
// matter: isalpha and toupper are undefined for a negative char.
std::string upper_letters(const std::string& text) {
  std::string letters;
  for (const char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters;
}

}  // namespace

// The table follows the order of outcome, as outcome_codes does, so a change to that enum has to
// be made here too.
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

std::vector<item_state> answer_log::states() const {
  std::vector<const answer*> all;
  all.reserve(answers_.size());
  for (const answer& a : answers_) all.push_back(&a);
  // A run dated earlier than answers kept before it still schedules in calendar order.
  std::stable_sort(all.begin(), all.end(),
                   [](const answer* a, const answer* b) { return a->on < b->on; });
  std::map<item, item_state> by_item;
  for (const answer* a : all) {
    auto [it, first] = by_item.try_emplace(a->asked);
    item_state& st = it->second;
    if (first) st.what = a->asked;
    // The first answer's elapsed days mean nothing, but review ignores them for a new memory. A
    // new item answered on day 100 is due on 101 after a miss, 102 after a second try and 103
    // after a first try, since review keeps the three intervals apart.
    const scheduled next = review(st.kept, a->on - st.last_asked, grade_of(a->result));
    st.kept = next.after;
    st.last_asked = a->on;
    st.due = a->on + next.interval;
    st.last = a->result;
    ++st.asked;
    if (a->result == outcome::missed) ++st.missed;
  }
  std::vector<item_state> result;
  for (auto& [key, st] : by_item) result.push_back(std::move(st));
  return result;
}

std::vector<item> answer_log::due(day on) const {
  std::vector<item_state> all = states();
  std::erase_if(all, [on](const item_state& s) { return s.due > on; });
  // Longest overdue first; of items due the same day, the weaker memory first.
  std::stable_sort(all.begin(), all.end(), [](const item_state& a, const item_state& b) {
    return a.due != b.due ? a.due < b.due : a.kept.stability < b.kept.stability;
  });
  std::vector<item> items;
  for (const item_state& s : all) items.push_back(s.what);
  return items;
}

std::vector<item> answer_log::fresh(const std::vector<item>& candidates,
                                    std::size_t at_most) const {
  std::set<item> asked;
  for (const answer& a : answers_) asked.insert(a.asked);
  std::vector<item> items;
  for (const item& c : candidates) {
    if (items.size() >= at_most) break;
    if (!asked.contains(c) && std::find(items.begin(), items.end(), c) == items.end())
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
  std::map<item, item_state> by_item;
  // The key is copied before s is moved from, since the map's pair builds its first member first.
  for (item_state& s : states()) by_item.emplace(s.what, std::move(s));
  lesson_counts counts;
  std::set<std::string> seen;
  for (const std::string& w : words) {
    if (!seen.insert(w).second) continue;
    const auto it = by_item.find(item::sign(lesson, w));
    if (it == by_item.end()) {
      ++counts.fresh;
      continue;
    }
    // The two counts overlap: a word last answered right and now due is in both, one missed and
    // not yet due is in neither.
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
  for (const answer& a : answers_) {
    // The window ends with last, and index 0 is its oldest day: last 10 and 7 days cover days 4 to
    // 10, with day 10 at index 6.
    if (a.on <= last && a.on > last - days)
      ++counts[static_cast<std::size_t>(a.on - (last - days + 1))];
  }
  return counts;
}

std::optional<double> answer_log::comfortable_speed(int least_words) const {
  std::map<int, std::pair<int, int>> by_half;  // half letters a second -> right, asked
  for (const answer& a : answers_) {
    if (a.asked.kind != item_kind::word || !(a.speed > 0) || !std::isfinite(a.speed)) continue;
    // Speeds are grouped in half-letter steps: 1.3 doubles to 2.6, rounds to 3 and counts as 1.5
    // letters a second.
    auto& [right, asked] = by_half[static_cast<int>(std::lround(a.speed * 2))];
    ++asked;
    if (a.result == outcome::first_try) ++right;
  }
  std::optional<double> fastest;
  for (const auto& [half, tally] : by_half) {
    const auto [right, asked] = tally;
    // At least four in five right at the first try, in whole numbers: 8 of 10 gives 40 against 40
    // and passes, 7 of 10 gives 35 and fails. The map runs from slow to fast, so the last step
    // that passes wins, even above one that failed.
    if (asked >= least_words && right * 5 >= asked * 4) fastest = half / 2.0;
  }
  return fastest;
}

std::vector<confusion> answer_log::confused_letters(int least) const {
  std::map<std::pair<char, char>, int> counted;
  for (const answer& a : answers_)
    for (const letter_pair& p : confusions_of(a)) ++counted[{p.shown, p.typed}];
  std::vector<confusion> pairs;
  for (const auto& [letters, n] : counted)
    if (n >= least) pairs.push_back({letters.first, letters.second, n});
  // The most often first; of equal counts, in the order of the letters.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const confusion& a, const confusion& b) { return a.count > b.count; });
  return pairs;
}

}  // namespace kolvari::progress
