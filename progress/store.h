#pragma once
// The progress store: every answer a learner gives, kept in one SQLite file, and what the
// scheduler makes of them. No caller writes SQL; the store speaks of items and answers.
//
// How a run uses it:
//   auto kept = progress::store::open(path);       // never throws
//   if (auto n = kept.take_notice()) show(*n);     // at most one line, once
//   kept.record({item::sign("CURTAIN1", "THEATER"), "3", outcome::first_try, 0, on, second});
//   kept.due(day); kept.fresh(lesson_items, 3); kept.next_due();
//
// Each answer is committed before `record` returns, so a crash loses at most the answer being
// given. A store that cannot be kept (damaged, locked, unwritable, made by a newer version,
// not ours) gives one notice and then keeps nothing, and its file is never changed. A store
// whose file does not exist yet is made, with its folder, at the first answer.
//
// The page has no files: its store holds what the answers the browser's database kept left
// (each item's state, the counts), read before the run, and hands each new answer to the
// page to keep (see `held`).
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "progress/day.h"
#include "progress/fsrs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kolvari::progress {

enum class item_kind { sign, letter, word };

// What is asked, named so that its history survives an edit of a lesson's file: a sign by its
// lesson's name and its word, a letter by the letter, a spelled word by the word.
struct item {
  item_kind kind = item_kind::sign;
  std::string lesson;  // signs only
  std::string name;

  static item sign(std::string lesson_name, std::string word) {
    return {item_kind::sign, std::move(lesson_name), std::move(word)};
  }
  static item letter(char l) { return {item_kind::letter, "", std::string(1, l)}; }
  static item word(std::string spelled) { return {item_kind::word, "", std::move(spelled)}; }
  bool operator==(const item&) const = default;
  // Not <=>: the page's standard library has no three-way comparison of strings.
  bool operator<(const item& o) const {
    return std::tie(kind, lesson, name) < std::tie(o.kind, o.lesson, o.name);
  }
};

enum class outcome { first_try, second_try, missed };
grade grade_of(outcome o);

struct answer {
  item asked;
  std::string typed;  // the try that decided: the right one, or the last wrong one
  outcome result = outcome::first_try;
  double speed = 0;  // letters a second, spelled words only; 0 otherwise
  day on = 0;
  int second = 0;  // of the day, 0 to 86399
  // How long the question waited for it, both tries: in its statement only, not kept.
  double took = 0;
};

// A learner's memory of an item after all its answers.
struct item_state {
  item what;
  memory remembered;
  day last_asked = 0;
  day due = 0;
  outcome last = outcome::first_try;
  int asked = 0;
  int missed = 0;
};

struct lesson_counts {
  int learned = 0;  // asked, and the last answer was right (at the first or second try)
  int due = 0;      // asked, and due on the day (a missed sign is due the next day)
  int fresh = 0;    // never asked
};

struct missed_count {
  item what;
  int missed = 0;
  int asked = 0;
};

struct confusion {
  char shown = 0, typed = 0;
  int count = 0;
};

class answer_log;

// A learner who joined a class: each answer kept from then on, and each finished test, is
// queued as an xAPI statement for the class's record store (progress/xapi.h).
struct class_member {
  std::string lrs;       // the statements' endpoint, ending in '/'
  std::string homepage;  // the school's address: the account's homePage
  std::string name;      // the learner's name or number at the school
  std::string version;   // the suite's, named in every statement
};

// A finished test of ten questions, or as many as it had.
struct test_result {
  std::string lesson;  // as the suite names it: CURTAIN1, QUIZABC, QUIZWORD
  int right = 0;
  int questions = 10;
  day on = 0;
  int second = 0;
};

// Statements a store prepared once, by their text.
using prepared_statements = std::vector<std::pair<const char*, sqlite3_stmt*>>;

// Where the page's store keeps each new answer: `keep` starts keeping it with the state it
// leaves its item in, and does not wait for it; `failure` says, once, why one of them could
// not be kept.
struct answer_keeper {
  // With the state the answer leaves its item in, and its statement for the class ("" when
  // no class is joined): all are kept together or none.
  std::function<void(const answer&, const item_state&, const std::string& statement)> keep;
  // A finished test's statement, alone.
  std::function<void(const std::string& statement)> queue;
  std::function<std::optional<std::string>()> failure;
};

class store {
 public:
  // The store at `path`; a store that keeps nothing when it cannot be opened for keeping.
  static store open(const std::filesystem::path& path);
  // The page's store: what the answers kept where `keeper` keeps them left (`log`, which
  // need not hold the answers themselves), in memory, and each new answer handed to it;
  // keeps nothing without `keeper.keep`. `notice` is the first to say. Built for the page
  // only.
  static store held(answer_log log, answer_keeper keeper, std::optional<std::string> notice);
  // A store that keeps nothing and knows nothing, for runs without one.
  store();
  ~store();
  store(store&&) noexcept;
  store& operator=(store&&) noexcept;

  // Whether answers are being kept.
  bool keeping() const { return keeping_; }
  // The one line saying why nothing is kept, the first time it is asked after it arose.
  std::optional<std::string> take_notice();

  // Keeps the answer, and for a missed spelled word the letters confused, lined up as
  // confused_letters() lines them up; committed before it returns (the page's store starts
  // keeping it and goes on). Nothing happens when the store is not keeping.
  void record(const answer& a);

  // From now on each answer kept, and each finished test, queues its statement for `who`'s
  // record store in the answer's own transaction: a statement is kept exactly when its
  // answer is. The page's store queues none yet.
  void join(class_member who);
  const std::optional<class_member>& member() const { return member_; }
  // A finished test: its statement queued, for a learner in a class; nothing otherwise.
  void record_test(const test_result& t);
  // Told after each statement queued, outside the transaction: the sender may go.
  std::function<void()> on_queued;

  // Every answer, in the order they were given.
  std::vector<answer> answers() const;
  // The same, one at a time, none of them held: for a store of any size. False when they
  // could not all be read (those before the fault were handed on).
  bool for_each_answer(const std::function<void(const answer&)>& each) const;
  // Each item asked, as its answers leave it.
  std::vector<item_state> states() const;

  // The items due on `on` or before, the longest overdue first.
  std::vector<item> due(day on) const;
  // Up to `at_most` of `candidates` never asked, in their order.
  std::vector<item> fresh(const std::vector<item>& candidates, std::size_t at_most) const;
  // The first day an item is due, if any was asked.
  std::optional<day> next_due() const;

  // For a lesson with these words, on a day.
  lesson_counts count_lesson(const std::string& lesson, const std::vector<std::string>& words,
                             day on) const;
  // Signs and spelled words missed at least once, the most missed first.
  std::vector<missed_count> missed_most(std::size_t at_most) const;
  // Answers on each of the `days` days ending with `last`, the oldest first.
  std::vector<int> answers_per_day(day last, int days = 30) const;
  // The fastest speed at which at least 80 % of the spelled words were read right at the first
  // try, over speeds rounded to the nearest half letter a second (QUIZWORD's steps), among
  // speeds with at least `least_words` words; nothing when no speed qualifies.
  std::optional<double> comfortable_speed(int least_words = 5) const;
  // Pairs of letters shown and typed instead at least `least` times, the most often first.
  std::vector<confusion> confused_letters(int least = 2) const;

 private:
  explicit store(sqlite3* db, std::filesystem::path path);
  // Stops keeping, with `why` as the notice unless one came before; a store that cannot be
  // trusted is not read either.
  void give_up(const std::string& why, bool still_readable = true);
  bool ensure_open_for_writing();
  // `work` in one write transaction; false, having given up with why, when SQLite failed.
  bool write_or_give_up(const std::function<void()>& work);
  // The file keeps each item's state beside its answers (else they are replayed).
  bool has_items() const;
  bool item_states_beside_ = false;
  // The whole file's check, when it runs beside the run; `damage_found` takes its verdict
  // (waiting for it when asked to) and gives up on a damaged store.
  std::shared_future<bool> whole_check_;
  bool damage_found(bool wait);
  // What each answer runs, prepared at the first.
  prepared_statements prepared_;
  void forget_statements();
  void close_connection();

  // The answers a store without a file holds, and where it keeps new ones (the page).
  void take_failure();
  std::unique_ptr<answer_log> held_;
  answer_keeper keeper_;

  std::optional<class_member> member_;
  // Queues the statement inside the transaction running; `answer_id` 0 for none.
  void queue_statement(const std::string& uuid, const std::string& text, long long answer_id);

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  bool keeping_ = false;
  bool create_on_write_ = false;
  std::optional<std::string> notice_;
  bool notice_taken_ = false;
};

// Where the learner's store lives: $XDG_DATA_HOME/kolvari/progress.sqlite, else
// ~/.local/share/kolvari/progress.sqlite; nothing without either.
std::optional<std::filesystem::path> default_store_path();

// Every answer as CSV for a spreadsheet: RFC 4180, CRLF line ends, a header line; each line
// names `learner` (empty when the store's learner has no name).
void write_csv(std::ostream& out, const std::vector<answer>& answers,
               const std::string& learner = {});
// The same a line at a time: the header, then each answer's line.
void write_csv_header(std::ostream& out);
void write_csv_line(std::ostream& out, const answer& a, const std::string& learner = {});

std::string kind_name(item_kind k);
std::string outcome_name(outcome o);

}  // namespace kolvari::progress
