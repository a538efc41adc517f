/*
 * Runs a review session as one queue: the items due come first, then a few never asked, and each
 * is shown, answered and recorded in the learner's progress. The item's kind decides how it is
 * drawn, while the answer loop and the count of tries are the same for signs, letters and words.
 * The status and verdict are kept as members because every new picture clears the screen and the
 * texts have to be printed again over it. When the queue is done the learner may take more new
 * items, and hand_over to ANNEX is the only way out of the loop.
 */
#include "lessons/review/review.h"

#include <algorithm>

#include "alphabet/alphabet_file.h"
#include "alphabet/letters.h"
#include "lesson/engine.h"
#include "lesson/figure.h"
#include "lessons/quizword/quizword.h"
#include "progress/letters.h"

namespace kolvari {

namespace {

using progress::item;
using progress::item_kind;

// Letters only, as capitals: a sign's word is typed without its dash.
std::string letters_of(std::string_view text) {
  // Both sides of a comparison go through here, so "make-up" and MAKE UP both become MAKEUP and
  // match.
  std::string out;
  for (const char c : progress::squeezed(text))
    if (c >= 'A' && c <= 'Z') out += c;
  return out;
}

const lesson_description* named(const std::vector<const lesson_description*>& lessons,
                                const std::string& name) {
  for (const lesson_description* l : lessons)
    if (name == l->name) return l;
  return nullptr;
}

// The sign of `word` in the lesson; nothing when the lesson no longer has the word.
const sign_script* sign_of(const lesson_description& lesson, const std::string& word) {
  const std::vector<std::string> words = lesson_words(lesson);
  const auto at = std::find(words.begin(), words.end(), word);
  // Words and signs pair by position: in TRAITS, FASTER is the third word, so k is 2 and signs[2]
  // is its script. A list with more words than signs gives null for the extra words.
  const auto k = static_cast<std::size_t>(at - words.begin());
  return at == words.end() || k >= lesson.signs.size() ? nullptr : &lesson.signs[k];
}

// The learner's own timing comes back however the replay ends.
class slow_replay {
 public:
  explicit slow_replay(services& rt) : rt_(rt) { rt_.set_slow_replay(true); }
  ~slow_replay() { rt_.set_slow_replay(false); }
  slow_replay(const slow_replay&) = delete;
  slow_replay& operator=(const slow_replay&) = delete;

 private:
  services& rt_;
};

}  // namespace

std::vector<item> review_due(const progress::session& learner,
                             const std::vector<const lesson_description*>& lessons) {
  std::vector<item> out = learner.answers.due(learner.today);
  std::erase_if(out, [&](const item& i) {
    // Letters and words depend on no lesson, so they stay whatever lessons are given.
    if (i.kind != item_kind::sign) return false;
    const lesson_description* l = named(lessons, i.lesson);
    return !l || !sign_of(*l, i.name);  // a lesson no longer here, or a word it dropped
  });
  return out;
}

review::review(services& rt, progress::session& learner,
               std::vector<const lesson_description*> lessons)
    : rt_(rt), lessons_(std::move(lessons)), learner_(learner) {}

const lesson_description* review::lesson_named(const std::string& name) const {
  return named(lessons_, name);
}

bool review::names(const item& it, const std::string& typed) const {
  if (letters_of(typed) == letters_of(it.name)) return true;
  if (it.kind != item_kind::sign) return false;
  const lesson_description* l = lesson_named(it.lesson);
  const sign_script* sign = l ? sign_of(*l, it.name) : nullptr;
  if (!sign) return false;
  return std::any_of(sign->also.begin(), sign->also.end(),
                     [&](const char* other) { return letters_of(typed) == letters_of(other); });
}

std::vector<item> review::new_items() {
  std::vector<item> candidates;
  // Letters confused often first: they are what the learner is missing now.
  for (const progress::confusion& c : learner_.answers.confused_letters(confused_often)) {
    const item letter = item::letter(c.shown);
    if (std::find(candidates.begin(), candidates.end(), letter) == candidates.end())
      candidates.push_back(letter);
  }
  for (const lesson_description* l : lessons_)
    for (const std::string& w : lesson_words(*l)) candidates.push_back(item::sign(l->name, w));
  // Items asked in this run are dropped before the choice is made, so they use up none of the few
  // places.
  std::erase_if(candidates, [this](const item& i) {
    return std::find(asked_.begin(), asked_.end(), i) != asked_.end();
  });
  return learner_.answers.fresh(candidates, new_at_a_time);
}

void review::run() {
  set_up_lesson_screen(rt_);
  std::vector<item> queue = review_due(learner_, lessons_);
  for (const item& i : new_items()) queue.push_back(i);
  for (;;) {
    for (std::size_t q = 0; q < queue.size(); ++q) {
      status_ = "REVIEW " + std::to_string(q + 1) + " OF " + std::to_string(queue.size());
      ask(queue[q]);
      asked_.push_back(queue[q]);
    }
    if (!offer_more()) rt_.hand_over("ANNEX");
    // Only new items refill the queue. What was due is not fetched again, so an item missed in
    // this run does not come back in it.
    queue = new_items();
  }
}

bool review::offer_more() {
  set_up_lesson_screen(rt_);
  rt_.locate(8, 6);
  rt_.print_text("NOTHING MORE IS DUE TODAY.", line::end);
  rt_.locate(10, 6);
  const std::optional<progress::day> next = learner_.answers.next_due();
  // A next day that is not after today counts as nothing waiting.
  if (next && *next > learner_.today)
    rt_.print_text("THE NEXT IS DUE ON " + progress::format_day(*next) + ".", line::end);
  else
    rt_.print_text("NOTHING IS WAITING FOR ANOTHER DAY.", line::end);
  const bool more_left = !new_items().empty();
  if (!more_left) {
    rt_.locate(12, 6);
    rt_.print_text("EVERY ITEM HAS BEEN ASKED.", line::end);
  }
  for (;;) {
    rt_.locate(16, 6);
    const std::string yes_no = rt_.input_line(more_left ? "NEW ITEMS (Y/N)" : "BACK TO THE MENU (Y)");
    if (yes_no.size() != 1) continue;
    const char c = yes_no[0];
    if (c == keys::esc || c == 'N' || c == 'n') return false;
    // Y means yes to whichever question was put: with new items left it returns true and run()
    // refills the queue, otherwise false and run() leaves for the menu.
    if (c == 'Y' || c == 'y') return more_left;
  }
}

void review::print_texts() {
  rt_.locate(status_row, 1);
  rt_.print_text(status_, line::stay);
  if (!verdict_.empty()) {
    rt_.locate(feedback_row, 1);
    rt_.print_text(verdict_, line::stay);
  }
  rt_.locate(hint_row, 1);
  rt_.print_text(hint_line, line::stay);
}

void review::show(const item& it, bool after_miss) {
  rt_.clear_screen();
  switch (it.kind) {
    case item_kind::sign: {
      // The lesson is dereferenced unchecked. That holds because review_due drops signs of lessons
      // not in the list and new_items builds signs only from that list; any other source of items
      // must keep to this.
      const lesson_description& l = *lesson_named(it.lesson);
      script_player player(rt_, l.draw_head, l.circle);
      rt_.draw_macro({"S14"});
      print_texts();
      if (const sign_script* sign = sign_of(l, it.name)) {
        // A sign missed is signed once more at Slow's timing, its word on the screen.
        std::optional<slow_replay> slower;
        if (after_miss) slower.emplace(rt_);
        player.run(*sign);
      }
      break;
    }
    case item_kind::letter:
      show_letter(rt_, built_in_alphabet().letter_index(it.name), after_miss ? it.name : " ", 1,
                  [this] { print_texts(); });
      break;
    case item_kind::word: {
      const double kept = rt_.kept.get(quizword::kept_speed);
      const float speed = static_cast<float>(std::clamp(kept, 0.5, 5.0));
      // After a miss the speed is halved but not below the slowest: 1.5 letters a second becomes
      // 0.75, while 0.5 stays 0.5.
      spell_word(rt_, it.name, after_miss ? std::max(speed / 2, quizword::slowest) : speed,
                 after_miss, [this] { print_texts(); });
      break;
    }
  }
  print_texts();
}

std::optional<std::string> review::read_answer() {
  const question_asked asking(rt_);
  answer_.clear();
  auto print_answer = [this] {
    std::string shown = "? " + answer_ + "_";
    // The blanks wipe what a longer answer left behind after a backspace. The longest line is 2 +
    // 30 + 1 = 33 characters, so 39 never cuts an answer.
    shown.resize(39, ' ');
    rt_.locate(answer_row, 1);
    rt_.print_text(shown, line::stay);
  };
  print_answer();
  for (;;) {
    const key_text key = rt_.poll_key();
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == keys::esc) rt_.hand_over("ANNEX");
    // Space asks for a replay only as the first key; later it is a blank in the answer, as in MAKE
    // UP.
    if (c == ' ' && answer_.empty()) return std::nullopt;
    if (c == keys::enter) {
      if (!answer_.empty()) return answer_;
      continue;
    }
    if (c == keys::backspace) {
      if (answer_.empty()) continue;
      answer_.pop_back();
    } else if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-') &&
               answer_.size() < longest_answer) {
      answer_ += c;
    } else {
      continue;
    }
    print_answer();
  }
}

bool review::ask(const item& it) {
  tries_ = 0;
  verdict_.clear();
  const double speed = it.kind == item_kind::word ? rt_.kept.get(quizword::kept_speed) : 0;
  show(it, false);
  for (;;) {
    const std::optional<std::string> typed = read_answer();
    if (!typed) {
      // A replay costs no try, and a standing "TRY AGAIN." is printed again with it.
      show(it, false);
      continue;
    }
    const bool right = names(it, *typed);
    // Each item is recorded once, when it is decided. tries_ still holds the wrong answers before
    // this one: 0 or 1 for a right answer, 1 for a miss. A first wrong answer records nothing.
    if (right || tries_ == 1) {
      learner_.record(it, *typed, progress::outcome_of(tries_, right), rt_.clock_seconds(), speed,
                      rt_.take_waited_seconds());
    }
    if (right) {
      verdict_ = "CORRECT!";
      print_texts();
      float counter = 0;
      after_right_answer(rt_, counter);
      return true;
    }
    if (++tries_ == 1) {
      verdict_ = "TRY AGAIN.";
      print_texts();
      rt_.pause_seconds(1);
      show(it, false);
      continue;
    }
    // Set before the replay, since show() clears the screen and prints the verdict again; for a
    // sign this is the only place its word appears.
    verdict_ = "NO, IT WAS " + it.name;
    print_texts();
    if (rt_.mode == 1) play_wrong_sweep(rt_);
    // Missed, it is shown once more, slower: a word's letters each under its hand, a sign
    // with its word in the verdict.
    show(it, true);
    rt_.pause_seconds(2);
    return false;
  }
}

}  // namespace kolvari
