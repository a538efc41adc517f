#pragma once
// REVIEW: asks what the learner's progress says is due, in the suite's own ways: a sign is
// signed and its word typed, a letter's hand shown and the letter typed, a word fingerspelled
// and typed back. Two tries each; right at the first try counts good, at the second hard, a
// miss again. Items never asked come in a few at a time; letters confused often come in as
// letters. ESC at a question goes back to ANNEX.
#include <optional>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "progress/session.h"
#include "runtime/suite.h"

namespace kolvari {

// What REVIEW asks before anything new on the session's day: the items due, the longest
// overdue first, leaving out a sign whose lesson is not among `lessons` or no longer has its word.
std::vector<progress::item> review_due(const progress::session& learner,
                                       const std::vector<const lesson_description*>& lessons);

class review : public program {
 public:
  static constexpr const char* hint_line = "TYPE IT <ENTER> <SPACE> AGAIN <ESC> MENU";
  // Items never asked, brought in at a time.
  static constexpr std::size_t new_at_a_time = 3;
  // A letter confused this often comes in as a letter to review.
  static constexpr int confused_often = 2;
  static constexpr int status_row = 1, feedback_row = 21, hint_row = 22, answer_row = 24;
  static constexpr std::size_t longest_answer = 30;

  // `lessons`: the lessons whose signs it asks, in the order new ones come in.
  review(services& rt, progress::session& learner, std::vector<const lesson_description*> lessons);
  void run() override;

 private:
  // Asks the item until right or missed twice; true when right.
  bool ask(const progress::item& it);
  // `after_miss`: once more after a miss, a letter or word with its letters, a sign at
  // Slow's timing.
  void show(const progress::item& it, bool after_miss);
  // The typed answer, or nothing for Space (show it again); ESC hands over.
  std::optional<std::string> read_answer();
  void print_texts();
  // What is new and not asked in this run, up to new_at_a_time.
  std::vector<progress::item> new_items();
  // Nothing due: says when the next item is; true when the learner wants new items.
  bool offer_more();
  const lesson_description* lesson_named(const std::string& name) const;
  // Whether `typed` names the item: its word, or for a sign one its lesson also accepts.
  bool names(const progress::item& it, const std::string& typed) const;

  services& rt_;
  std::vector<const lesson_description*> lessons_;
  progress::session& learner_;  // what the learner has done, and where answers go
  std::vector<progress::item> asked_;  // in this run
  std::string answer_;
  std::string status_;
  std::string verdict_;
  int tries_ = 0;
};

}  // namespace kolvari
