// The page's store: it has no SQLite, so it keeps nothing and knows nothing, as a store that
// cannot be kept. Built for the page only.
#include <algorithm>
#include <set>

#include "progress/store.h"

namespace kolvari::progress {

// The table is indexed by the enumerator's value, so its order must follow `outcome`: first_try
// gives good, second_try hard, missed again. A new enumerator needs an entry here, or the index
// runs past the end.
grade grade_of(outcome o) {
  constexpr grade grades[] = {grade::good, grade::hard, grade::again};
  return grades[static_cast<std::size_t>(o)];
}
// Indexed by value like grade_of(), so the names must stay in the order of `item_kind`.
std::string kind_name(item_kind k) {
  constexpr const char* names[] = {"sign", "letter", "word"};
  return names[static_cast<std::size_t>(k)];
}
// In the order of `outcome`; these are the wordings for people, not the codes the database's CHECK
// lists.
std::string outcome_name(outcome o) {
  constexpr const char* names[] = {"first try", "second try", "missed"};
  return names[static_cast<std::size_t>(o)];
}

store::store() = default;
store::store(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
store::~store() = default;
store::store(store&& other) noexcept = default;
store& store::operator=(store&& other) noexcept = default;

// The path is ignored, and the result neither keeps answers nor has a notice to give.
store store::open(const std::filesystem::path&) { return store(); }
void store::give_up(const std::string& why, bool) {
  keeping_ = false;
  if (!notice_) notice_ = why;
}
std::optional<std::string> store::take_notice() {
  if (!notice_ || notice_taken_) return std::nullopt;
  notice_taken_ = true;
  return notice_;
}
bool store::ensure_open_for_writing() { return keeping_ && !create_on_write_ && db_ != nullptr; }
void store::record(const answer&) {}
std::vector<answer> store::answers() const { return {}; }
std::vector<item_state> store::states() const { return {}; }
std::vector<item> store::due(day) const { return {}; }

// Nothing was asked: every candidate is new.
std::vector<item> store::fresh(const std::vector<item>& candidates, std::size_t at_most) const {
  // A candidate that appears twice is taken once, at its first place; `at_most` 0 gives an empty
  // list.
  std::vector<item> items;
  for (const item& c : candidates)
    if (items.size() < at_most && std::find(items.begin(), items.end(), c) == items.end())
      items.push_back(c);
  return items;
}

std::optional<day> store::next_due() const { return std::nullopt; }

// The set counts repeated words once: A, B, A gives 2 fresh, with 0 learned and 0 due.
lesson_counts store::count_lesson(const std::string&, const std::vector<std::string>& words, day) const {
  return {0, 0, static_cast<int>(std::set<std::string>(words.begin(), words.end()).size())};
}

std::vector<missed_count> store::missed_most(std::size_t) const { return {}; }
// Still one slot for each day, so callers can index it as usual; a negative `days` gives none.
std::vector<int> store::answers_per_day(day, int days) const {
  return std::vector<int>(static_cast<std::size_t>(std::max(days, 0)), 0);
}
std::optional<double> store::comfortable_speed(int) const { return std::nullopt; }
std::vector<confusion> store::confused_letters(int) const { return {}; }
std::optional<std::filesystem::path> default_store_path() { return std::nullopt; }

}  // namespace kolvari::progress
