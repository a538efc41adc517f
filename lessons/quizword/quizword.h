#pragma once
// QUIZWORD, reading fingerspelling: asks how long the words should be, then spells words hand
// by hand, no letter printed, at a speed the learner sets, and the learner types what was
// spelled. MODE decides as for the lessons: practice goes on until ESC, a test is ten words
// with the lessons' sounds and score screen. A word missed is spelled once more, slower, with
// its letters printed. ESC at a word or at the play-again question goes back to the length
// question, there to ANNEX.
#include <algorithm>
#include <functional>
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

// A letter shown and the letter typed in its place.
struct letter_confusion {
  char shown, typed;
  bool operator==(const letter_confusion&) const = default;
};

// The letters of `typed` that stand for other letters of `shown`, in order; both are read as
// capitals without blanks. Words of one length pair place by place. Of two lengths, every
// letter of the shorter pairs in order with a letter of the longer, and the longer's other
// letters, missed or added rather than confused, are those that leave the fewest pairs
// unequal; of such line-ups the one that pairs earliest. So VILAIN for VILLAIN confuses
// nothing, THEATRE for THEATER E with R and R with E, and XY for CAT C with X and A with Y.
std::vector<letter_confusion> confused_letters(std::string_view shown, std::string_view typed);

// A word missed, for whoever keeps the learner's progress.
struct missed_word {
  std::string word;   // as the list writes it, MAKE UP with its blank
  std::string typed;  // the last answer, as typed
  float speed;        // letters a second of the word's first showing
  std::vector<letter_confusion> confused;
};

// Every word answered, for whoever keeps the learner's progress.
struct word_answer {
  std::string word;
  std::string typed;  // the try that decided
  float speed;        // of the word's first showing
  int wrong_tries;    // before the right one; 2 when missed
  bool right;
};

// Spells `word` at `letters_per_second`: each hand stands three quarters of a letter's time,
// then the gap, a blank with the texts, the last quarter; `texts` puts the caller's texts
// back at every picture. `with_letters` prints each letter under its hand. The second of two
// equal letters stands to the right.
void spell_word(services& rt, std::string_view word, float letters_per_second, bool with_letters,
                const std::function<void()>& texts);
class quizword : public program {
 public:
  static constexpr const char* hint_line = "TYPE THE WORD  <SPACE> AGAIN  <ESC> MENU";
  static constexpr const char* double_letter_hint = "SECOND OF A DOUBLE LETTER STEPS RIGHT";
  static constexpr float slowest = 0.5f, fastest = 5.0f, speed_step = 0.5f;
  static constexpr float default_speed = 1.5f;
  static constexpr double retry_pause = 1;
  static constexpr std::size_t longest_answer = 30;
  // Where the texts stand; no hand of any letter reaches these rows. The letters of a word
  // replayed after a miss stand on row 20, where show_letter prints them.
  static constexpr int status_row = 1, feedback_row = 21, hint_row = 22, double_hint_row = 23,
                       answer_row = 24;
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
  // Told of every word missed, when the verdict is given and before the replay.
  std::function<void(const missed_word&)> on_miss;
  // Told of every word when its verdict is given, right or missed.
  std::function<void(const word_answer&)> on_answer;
  // Told when a test's last word has its verdict, before the score screen.
  std::function<void(int right, int questions)> on_finished;

 private:
  enum class answer_end { typed, replay };
  // ESC at a word or at the play-again question: unwinds to the length question.
  struct back_to_length {};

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
  // The verdict on a second wrong answer, the progress told, the sound, and the replay with
  // the letters printed, before the wait for the next word.
  void after_miss();
  // Spells `word` at `letters_per_second`: each hand stands three quarters of a letter's
  // time, then the gap, a blank with the texts, the last quarter. `with_letters` prints each
  // letter under its hand.
  void show_word(float letters_per_second, bool with_letters = false);
  // Half the speed of the latest showing, not below the slowest.
  float replay_speed() const { return std::max(shown_speed / 2, slowest); }
  // The speed in use, the count in practice, "TRY AGAIN." after a first miss or the verdict
  // during the replay after a second, and the hints.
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
  float showing_speed = 0;         // of the showing on the screen now, 0 between showings
  float word_speed = 0;            // of the word's first showing
  std::string verdict;             // stands through the replay after a miss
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
