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
  rt_.locate(22, 20);
  rt_.print_text(hint_line, line::end);
  if (tries == 1) {
    rt_.locate(5, 10);
    rt_.print_text("TRY AGAIN.", line::end);
  }
}

void quizabc::show_item(int k) {
  // show_letter clears the screen, and J and Z hold at every place of their motion: the texts
  // go back on the screen at each of those holds. The letter under the hand would give the
  // answer away.
  show_letter(rt_, k, " ", letter_hold, [this] { print_question_texts(); });
  print_question_texts();
  rt_.pause_seconds(letter_hold);  // the hand stands a while before it is shown again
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
