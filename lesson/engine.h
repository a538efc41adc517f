#pragma once
// The lesson engine: practice and test around one lesson_description, and the test games it
// shares with the alphabet test.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "lesson/lesson.h"
#include "runtime/suite.h"

namespace kolvari {

// floor(unit x N) + 1 for a unit in [0, 1): a whole number from 1 to N, never above N.
float pick_from_unit(float unit, int count);

// The lesson's test words, word k at index k - 1.
std::vector<std::string> lesson_words(const lesson_description& lesson);

// The start-up of every lesson screen: key labels off, cleared, graphics, blue with set 7.
void set_up_lesson_screen(services& rt);

// ---- What every test game of the suite shares --------------------------------------------

inline constexpr int questions_per_game = 10;
// Entry q: what question q asked if it was missed, else empty.
using missed_list = std::array<std::string, questions_per_game>;

void play_right_tune(services& rt);
void play_wrong_sweep(services& rt);
// The waits after an answer: a counting delay of the passes from `from` to `to`, leaving the
// counter one past `to`.
void count_delay(services& rt, float& delay_counter, float from, float to);
// After a right answer: the rising tune with MODE 1, then 2001 passes.
void after_right_answer(services& rt, float& delay_counter);
// After a second wrong answer: the falling sweep with MODE 1, then 2000 passes.
void after_missed_answer(services& rt, float& delay_counter);
// The score screen from the top of a cleared screen: the score out of 10, "MISSED WERE:"
// below a score under 10, a row for each question, and the prompt's row 16 free.
void show_score(services& rt, float score, const missed_list& missed);
// "PLAY AGAIN (Y/N)" at row 16, column 10 until Y or N: returns for Y, hands over to
// `return_program` for N. `yes_no` keeps the line typed. Esc typed alone is refused, or, when
// `on_escape` is given, calls it; it must not return.
void ask_play_again(services& rt, std::string& yes_no, const char* return_program,
                    const std::function<void()>& on_escape = {});

// Test games of ten questions about items 1..N picked at random, two tries each, the score
// screen with the missed list and the play-again question. What an item is, how it is shown
// and which key names it is the question source's business: the hooks below.
class test_flow {
 public:
  static constexpr int questions = questions_per_game;

  // Program-wide state; all numbers single precision, as the lessons keep them.
  float score = 0;          // right answers in this game, 0..10
  float question = 0;       // current question, 0..9
  float pick = 0;           // the item asked
  float previous_pick = 0;  // the item of the question before; kept from game to game
  float tries = 0;          // wrong answers to this question, 0..2
  float answer = 0;         // what the key named
  key_text key;
  missed_list missed;
  float delay_counter = 0;
  std::string yes_no;

  // Told of each question when its verdict is given: what was asked (item_name), the key that
  // decided, the wrong tries before it, and whether it was right.
  std::function<void(const std::string& item, const key_text& typed, int wrong_tries, bool right)>
      on_answer;
  // Told when a game's last question has its verdict, before the score screen.
  std::function<void(int right, int questions)> on_finished;

  void play_right_tune();
  void play_wrong_sweep();
  void pause_one_second();
  void show_score();
  // Asks until Y or N: returns for Y; N hands over.
  void ask_play_again();

 protected:
  test_flow(services& rt, const char* return_program, double retry_pause)
      : rt_(rt), return_program_(return_program), retry_pause_(retry_pause) {}
  ~test_flow() = default;

  // Games for ever: every path out is a hand-over.
  [[noreturn]] void run_games();
  void play_game();
  // A whole number from 1 to N, never the item just asked, the generator seeded anew from
  // the clock before every draw.
  void draw_pick();

  // The question source.
  virtual int item_count() const = 0;
  // After the screen is cleared for a question, before the draw.
  virtual void begin_question() {}
  // After the draw: what stays on the screen while the item is shown.
  virtual void show_question_help() {}
  // Shows item k once; called again and again until a key comes.
  virtual void show_item(int k) = 0;
  // The item a key names; out of 0..N (such as -1) when the key means nothing.
  virtual float answer_for(const key_text& typed) const = 0;
  // What the missed list and "NO, IT'S " say for item k.
  virtual std::string item_name(int k) const = 0;
  virtual void print_right_answer(int k) = 0;
  // After the wait that follows a second wrong answer to item k.
  virtual void after_final_miss(int /*k*/) {}
  // Where the answer's texts go: "CORRECT!", "TRY AGAIN." and "NO, IT'S ".
  enum class feedback { right, try_again, wrong };
  virtual void locate_feedback(feedback f);

  services& rt_;

 private:
  const char* return_program_;
  double retry_pause_;
};

class lesson_engine : public program, public test_flow {
 public:
  lesson_engine(services& rt, const lesson_description& lesson);

  void run() override { run_lesson(); }

  [[noreturn]] void run_lesson();
  [[noreturn]] void run_practice();
  [[noreturn]] void run_test();
  void show_legend();
  // Sign script k; nothing for k outside 1..N.
  void run_sign(int k);
  void load_word_list();

  std::vector<std::string> word_table;  // index 1..N; entry 0 unused

 private:
  int item_count() const override { return lesson_.word_count; }
  void begin_question() override;
  void show_question_help() override { show_legend(); }
  void show_item(int k) override { run_sign(k); }
  float answer_for(const key_text& typed) const override;
  std::string item_name(int k) const override;
  void print_right_answer(int k) override;
  // With the comfort on: the sign once more, its word under the verdict.
  void after_final_miss(int k) override;

  const lesson_description& lesson_;
  script_player player_;
};

// Registers a lesson in one line: s.add("CURTAIN1", lesson_maker(curtain1_lesson())).
program_maker lesson_maker(const lesson_description& lesson);

}  // namespace kolvari
