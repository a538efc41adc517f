#pragma once
// QUIZWORD, reading fingerspelling: asks how long the words should be, then spells words hand
// by hand, no letter printed, at a speed the learner sets, and the learner types what was
// spelled. MODE decides as for the lessons: practice goes on until ESC, a test is ten words
// with the lessons' sounds and score screen. Hands back to ANNEX.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/engine.h"
#include "lessons/quizword/words.h"
#include "runtime/kept.h"
#include "runtime/suite.h"

namespace kolvari {

// The answers to the length question.
enum class word_length { short_words = 1, medium_words = 2, long_words = 3, any_length = 4 };

// The letters of a word, its blanks not counted.
int letters_in(std::string_view word);
// Short 2 to 4 letters, medium 5 to 7, long 8 or more, any: every word.
bool fits(std::string_view word, word_length length);

class quizword : public program {
 public:
  static constexpr const char* hint_line = "TYPE THE WORD  <SPACE> AGAIN  <ESC> MENU";
  static constexpr float slowest = 0.5f, fastest = 5.0f, speed_step = 0.5f;
  static constexpr float default_speed = 1.5f;
  // The second hand of a double letter stands this many pixels to the right.
  static constexpr int double_letter_offset = 6;
  static constexpr double retry_pause = 1;
  static constexpr std::size_t longest_answer = 30;
  // Where the texts stand; no hand of any letter reaches these rows.
  static constexpr int status_row = 1, feedback_row = 21, hint_row = 22, answer_row = 24;
  static constexpr int try_again_column = 1, verdict_column = 12;
  // What it keeps for the learner: the speed, and the length once one was chosen.
  static constexpr kept_key kept_speed{"quizword-speed", default_speed, slowest, fastest, speed_step};
  static constexpr kept_key kept_length{"quizword-length", 0, 1, 4, 1};
  static constexpr kept_key kept_keys[] = {kept_speed, kept_length};

  explicit quizword(services& rt, std::span<const char* const> words = quizword_words());
  void run() override;

  // What the learner chose; a settings file may set them before run().
  float speed = default_speed;  // letters a second of a word's first showing
  word_length length = word_length::any_length;

 private:
  enum class answer_end { typed, replay };

  void ask_length();
  [[noreturn]] void run_practice();
  [[noreturn]] void run_test();
  void play_game();
  // A word of the chosen length, never the one just asked nor, in a test, one asked before
  // in the same game while others are left; the generator seeded anew before every draw.
  void pick_word();
  // Shows `word`, takes answers and replays until it is answered right or missed twice; true
  // when right.
  bool ask_word();
  // Spells `word` at `letters_per_second`: each hand stands three quarters of a letter's
  // time, then the gap, a blank with the texts, the last quarter.
  void show_word(float letters_per_second);
  // The speed, the count in practice, "TRY AGAIN." after a first miss, and the hint.
  void print_texts();
  void print_status();
  void print_answer();
  // Reads keys until Enter after a word or a space as the first key; ESC hands over.
  answer_end read_answer();
  void change_speed(float by);
  bool answer_is_right() const;

  services& rt_;
  std::span<const char* const> words_;

  // Program-wide state.
  std::vector<std::string> pool;  // the words of the chosen length
  std::string word;               // the word asked
  std::string previous_word;
  std::vector<std::string> asked;  // the words of this test game so far
  float shown_speed = 0;           // the speed of the latest showing
  std::string answer;              // typed so far
  key_text key;
  float tries = 0;
  bool practice = false;
  int words_right = 0, words_done = 0;  // practice's running count
  float score = 0;
  float question = 0;
  missed_list missed;
  float delay_counter = 0;
  std::string yes_no;
};

}  // namespace kolvari
