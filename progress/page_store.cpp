// The page's store: it has no SQLite and no files. It holds in memory what the answers the
// page keeps in the browser's database left (each item's state and the counts, read before
// the run) and answers from it as the SQLite store answers from its file; each new answer is
// handed to the page to keep with its item's state. Built for the page only.
#include <algorithm>

#include "progress/answer_log.h"
#include "progress/page_record.h"
#include "progress/store.h"
#include "progress/xapi.h"

namespace kolvari::progress {

store::store() = default;
store::store(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
store::~store() = default;
store::store(store&& other) noexcept = default;
store& store::operator=(store&& other) noexcept = default;

store store::held(answer_log log, answer_keeper keeper, std::optional<std::string> notice) {
  store s;
  s.held_ = std::make_unique<answer_log>(std::move(log));
  s.keeping_ = static_cast<bool>(keeper.keep);
  s.keeper_ = std::move(keeper);
  s.notice_ = std::move(notice);
  return s;
}

store store::open(const std::filesystem::path&) {
  return store();
}

void store::give_up(const std::string& why, bool) {
  keeping_ = false;
  if (!notice_) notice_ = why;
}

// A write the page started earlier may have failed since.
void store::take_failure() {
  if (!keeper_.failure) return;
  if (auto why = keeper_.failure()) give_up(*why);
}

std::optional<std::string> store::take_notice() {
  take_failure();
  if (!notice_ || notice_taken_) return std::nullopt;
  notice_taken_ = true;
  return notice_;
}

// The page never has a file to open or make.
bool store::ensure_open_for_writing() {
  return keeping_ && !create_on_write_ && db_ == nullptr;
}

void store::record(const answer& a) {
  take_failure();
  if (!ensure_open_for_writing() || !held_) return;
  const answer kept = as_kept(a);
  held_->add(kept);
  std::string statement;
  if (member_) {
    const std::string uuid = xapi::new_uuid();
    statement = xapi::answered_statement(*member_, a, uuid);
  }
  keeper_.keep(kept, *held_->state_of(kept.asked), statement);
}

void store::join(class_member who) {
  member_ = std::move(who);
}

void store::record_test(const test_result& t) {
  take_failure();
  if (!member_ || !ensure_open_for_writing() || !keeper_.queue) return;
  keeper_.queue(xapi::test_statement(*member_, t, xapi::new_uuid()));
}

namespace {
// What a store moved from answers from: nothing asked, every candidate new.
const answer_log& log_of(const std::unique_ptr<answer_log>& held) {
  static const answer_log none;
  return held ? *held : none;
}
}  // namespace

std::vector<item_state> store::states() const {
  return log_of(held_).states();
}
std::vector<item> store::due(day on) const {
  return log_of(held_).due(on);
}
std::vector<item> store::fresh(const std::vector<item>& candidates, std::size_t at_most) const {
  return log_of(held_).fresh(candidates, at_most);
}
std::optional<day> store::next_due() const {
  return log_of(held_).next_due();
}
lesson_counts store::count_lesson(const std::string& lesson, const std::vector<std::string>& words,
                                  day on) const {
  return log_of(held_).count_lesson(lesson, words, on);
}
std::vector<missed_count> store::missed_most(std::size_t at_most) const {
  return log_of(held_).missed_most(at_most);
}
std::vector<int> store::answers_per_day(day last, int days) const {
  return log_of(held_).answers_per_day(last, days);
}
std::optional<double> store::comfortable_speed(int least_words) const {
  return log_of(held_).comfortable_speed(least_words);
}
std::vector<confusion> store::confused_letters(int least) const {
  return log_of(held_).confused_letters(least);
}
std::optional<std::filesystem::path> default_store_path() {
  return std::nullopt;
}

}  // namespace kolvari::progress
