#include "lessons/quizabc/quizabc.h"

#include "alphabet/letters.h"

namespace kolvari {

void quizabc::run() {
  set_up_lesson_screen(rt_);
  run_games();
}

int quizabc::item_count() const {
  return letter_count;
}

void quizabc::print_question_texts() {
  print_score(static_cast<int>(question));
  rt_.locate(22, 20);
  rt_.print_text(hint_line, line::end);
  if (tries == 1) {
    locate_feedback(feedback::try_again);
    rt_.print_text("TRY AGAIN.", line::end);
  }
}

void quizabc::print_score(int asked) {
  const std::string count =
      std::to_string(static_cast<int>(score)) + " OF " + std::to_string(asked);
  rt_.locate(score_row, 41 - static_cast<int>(count.size()));
  rt_.print_text(count, line::stay);
}

void quizabc::locate_feedback(feedback f) {
  // A verdict answers the question: the count moves on with it, before the verdict stands.
  if (f != feedback::try_again) print_score(static_cast<int>(question) + 1);
  const text_place p = f == feedback::right       ? right_text
                       : f == feedback::try_again ? try_again_text
                                                  : wrong_text;
  rt_.locate(p.row, p.column);
}

void quizabc::show_item(int k) {
  const bool moves = letter_moves(k);
  if (shown_ && !moves) return;  // the hand stands; the engine waits for the key
  if (!shown_ || stopped_) {
    // The letter under the hand would give the answer away: a blank stands there.
    show_letter(rt_, 0, " ", letter_hold);
    print_question_texts();
    shown_ = true;
  }
  stopped_ = false;
  draw_letter(rt_, k, [this] {
    stopped_ = !rt_.pause_or_key(letter_hold);
    return !stopped_;
  });
}

float quizabc::answer_for(const key_text& typed) const {
  const char c = typed[0];
  if (c >= 'A' && c <= 'Z') return static_cast<float>(c - 'A' + 1);
  if (c >= 'a' && c <= 'z') return static_cast<float>(c - 'a' + 1);
  return -1;  // ignored, as the lessons ignore keys outside their numbers
}

std::string quizabc::item_name(int k) const {
  if (k < 1 || k > letter_count) return {};
  return std::string(1, static_cast<char>('A' + k - 1));
}

void quizabc::print_right_answer(int k) {
  rt_.print_text(item_name(k), line::end);
}

}  // namespace kolvari
