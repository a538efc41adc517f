#pragma once
// QUIZABC, the alphabet test: the lesson engine's test games over the 26 letters. Each
// question shows a hand without its letter; the learner types the letter.
#include <string>

#include "lesson/engine.h"

namespace kolvari {

class quizabc : public program, public test_flow {
 public:
  static constexpr const char* hint_line = "TYPE THE LETTER         <ESC> FOR MENU";
  static constexpr double letter_hold = 1;

  explicit quizabc(services& rt) : test_flow(rt, "FOYER", 1) {}
  void run() override;

 private:
  int item_count() const override;
  void show_item(int k) override;
  float answer_for(const key_text& typed) const override;
  std::string item_name(int k) const override;
  void print_right_answer(int k) override;
  // The texts that stand beside the hand: the hint, and "TRY AGAIN." after a first miss.
  void print_question_texts();
};

}  // namespace kolvari
