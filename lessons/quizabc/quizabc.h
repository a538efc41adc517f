#pragma once
// QUIZABC, the alphabet test: the lesson engine's test games over the 26 letters. Each
// question shows a hand without its letter; the learner types the letter. The letters right
// of those asked stand at the top right.
#include <string>

#include "lesson/engine.h"

namespace kolvari {

class quizabc : public program, public test_flow {
 public:
  static constexpr const char* hint_line = "TYPE THE LETTER         <ESC> FOR MENU";
  static constexpr double letter_hold = 1;
  struct text_place {
    int row, column;
  };
  // Where no hand of the alphabet reaches, at any place of J's and Z's motions either.
  static constexpr text_place right_text{3, 29}, try_again_text{3, 4}, wrong_text{3, 29};
  // "3 OF 5" ends in the last column of this row.
  static constexpr int score_row = 1;

  // "TRY AGAIN." stays beside the hand that stays: no pause before the next try.
  explicit quizabc(services& rt) : test_flow(rt, "FOYER", 0) {}
  void run() override;

 private:
  int item_count() const override;
  void begin_question() override { shown_ = false; }
  // The hand is drawn once a question; only J and Z move on, and a key ends their holds.
  void show_item(int k) override;
  void locate_feedback(feedback f) override;
  float answer_for(const key_text& typed) const override;
  std::string item_name(int k) const override;
  void print_right_answer(int k) override;
  // The texts that stand beside the hand: the score, the hint, and "TRY AGAIN." after a
  // first miss.
  void print_question_texts();
  // Right of `asked`; within a question the count only grows, so it covers the one before.
  void print_score(int asked);

  bool shown_ = false;
  // A key stopped J's or Z's motion where it was: the hand is drawn anew from the start.
  bool stopped_ = false;
};

}  // namespace kolvari
