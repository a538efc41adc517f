/*
 * Runs a fingerspelling quiz in an endless loop: ask for a word length, narrow the words to a
 * pool, then practise or play test games on it. Each question picks a word, spells it hand by
 * hand, reads a typed line and judges it, with a second try after a first miss. Spelling clears
 * the screen between letters, so the texts are redrawn from shared state (tries, verdict,
 * showing_speed), which must be set before the word is shown. ESC while typing throws
 * back_to_length, which unwinds to run and its length menu.
 */
#include "lessons/quizword/quizword.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alphabet/alphabet_file.h"
#include "alphabet/letters.h"
#include "menu/menu_screen.h"
#include "progress/letters.h"

namespace kolvari {

namespace {

// Laid out as ANNEX lays out its choices: the words after the dash in column 22.
constexpr menu_row length_rows[] = {
    {5, 7, ">1.  Short     -words of 2 to 4 letters"},
    {7, 7, ">2.  Medium    -words of 5 to 7 letters"},
    {9, 7, ">3.  Long      -words of 8 letters or more"},
    {11, 7, ">4.  Any       -words of every length"},
};

// The highest menu number, which bounds both the menu's choice and the kept one before either is
// cast to word_length.
constexpr int last_length = 4;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Blanks and other signs don't count: ICE CREAM has 3 + 5 = 8 letters and so is a long word.
int letters_in(std::string_view word) {
  return static_cast<int>(std::count_if(word.begin(), word.end(), is_letter));
}

bool fits(std::string_view word, word_length length) {
  const int n = letters_in(word);
  switch (length) {
    case word_length::short_words: return n >= 2 && n <= 4;
    case word_length::medium_words: return n >= 5 && n <= 7;
    case word_length::long_words: return n >= 8;
    case word_length::any_length: return true;
  }
  // Reached only by a value outside the enumerators; it then takes every word, as any_length does.
  return true;
}

std::vector<letter_confusion> confused_letters(std::string_view shown, std::string_view typed) {
  std::vector<letter_confusion> out;
  for (const progress::letter_pair& p : progress::confused_letters(shown, typed)) out.push_back({p.shown, p.typed});
  return out;
}

quizword::quizword(services& rt, std::span<const char* const> words) : rt_(rt), words_(words) {
  // The learner's last choices, kept from run to run.
  const double kept = std::round(rt.kept.get(kept_speed) / speed_step) * speed_step;
  // A NaN would pass through std::clamp unchanged, so a kept value that isn't finite leaves speed
  // at its default.
  if (std::isfinite(kept)) speed = std::clamp(static_cast<float>(kept), slowest, fastest);
  const double chosen = rt.kept.get(kept_length);
  if (chosen >= 1 && chosen <= last_length) length = static_cast<word_length>(chosen);
}

void quizword::run() {
  // ANNEX asked practice or test, and sound, as for its lessons.
  practice = rt_.mode == 3;
  for (;;) {
    ask_length();
    pool.clear();
    for (const char* w : words_)
      if (fits(w, length)) pool.emplace_back(w);
    // Only a shorter list than the suite's can lack a length; its words all serve then.
    if (pool.empty()) pool.assign(words_.begin(), words_.end());
    set_up_lesson_screen(rt_);
    try {
      // run_practice has no way out but an exception, so the test below starts only when practice
      // is off.
      if (practice) run_practice();
      run_test();
    } catch (const back_to_length&) {
      // A length chosen again starts afresh, as a new test does.
    }
  }
}

void quizword::ask_length() {
  set_up_menu_screen(rt_, "Read Fingerspelling from K O L V A R I for Theater",
                     "Watch a word spelled hand by hand, then type what it was", length_rows);
  const int choice = ask_menu_choice(rt_, last_length, on_escape::go_back);
  if (choice == 0) rt_.hand_over("ANNEX");
  length = static_cast<word_length>(choice);
  rt_.kept.set(kept_length, static_cast<double>(length));
}

void quizword::run_practice() {
  words_right = words_done = 0;
  for (;;) {
    pick_word();
    ask_word();
  }
}

void quizword::run_test() {
  for (;;) {
    play_game();
    if (on_finished) on_finished(static_cast<int>(score), questions_per_game);
    show_score(rt_, score, missed);
    // The throw leads back to the length menu; when ask_play_again simply returns, the loop plays
    // another game from the same pool.
    ask_play_again(rt_, yes_no, "ANNEX", [] { throw back_to_length{}; });
  }
}

void quizword::play_game() {
  missed.fill("");
  score = 0;
  asked.clear();
  for (question = 0; question < questions_per_game; ++question) {
    pick_word();
    // A miss is stored under its question's number, so questions answered right leave an empty
    // string in their places.
    if (ask_word()) score += 1;
    else missed[static_cast<std::size_t>(question)] = word;
  }
}

void quizword::pick_word() {
  const int n = static_cast<int>(pool.size());
  // Once a test has asked as many words as the pool holds, the list starts over; otherwise the
  // loop below would find no word left. This counts on the pool holding no word twice.
  if (!practice && asked.size() >= pool.size()) asked.clear();
  for (;;) {
    rt_.seed_random_from_clock();
    word = pool[static_cast<std::size_t>(pick_from_unit(rt_.random_unit(), n)) - 1];
    // With a single word a repeat has to be allowed, or the loop would never end.
    if (n > 1 && word == previous_word) continue;
    if (!practice && std::find(asked.begin(), asked.end(), word) != asked.end()) continue;
    break;
  }
  if (!practice) asked.push_back(word);
  previous_word = word;
}

bool quizword::ask_word() {
  tries = 0;
  verdict.clear();
  // Kept from the start of the question, so the reports name the speed of the first showing even
  // after a replay or a press of + or -.
  word_speed = speed;
  show_word(speed);
  for (;;) {
    if (read_answer() == answer_end::replay) {
      show_word(replay_speed());
      continue;
    }
    const bool right = answer_is_right();
    // Only a miss raises tries, so a right answer is reported with 0 or 1 and after_miss reports
    // 2. After the first miss the word isn't spelled again unless the learner asks for a replay.
    if (!right && ++tries == 1) {
      rt_.locate(feedback_row, try_again_column);
      rt_.print_text("TRY AGAIN.", line::end);
      rt_.pause_seconds(retry_pause);
      continue;
    }
    if (!right) {
      after_miss();
      return false;
    }
    if (on_answer) on_answer({word, answer, word_speed, static_cast<int>(tries), true});
    rt_.locate(feedback_row, verdict_column);
    rt_.print_text("CORRECT!", line::end);
    if (practice) {
      words_done += 1;
      words_right += 1;
      print_status();
    }
    after_right_answer(rt_, delay_counter);
    return true;
  }
}

void quizword::after_miss() {
  // Set before the word is shown again, because print_texts puts it back after each clearing of
  // the screen.
  verdict = "NO, IT WAS " + word;
  rt_.locate(feedback_row, verdict_column);
  rt_.print_text(verdict, line::end);
  if (practice) {
    words_done += 1;
    print_status();
  }
  if (on_answer) on_answer({word, answer, word_speed, 2, false});
  if (on_miss) on_miss({word, answer, word_speed, confused_letters(word, answer)});
  if (rt_.mode == 1) play_wrong_sweep(rt_);
  show_word(replay_speed(), true);
  count_delay(rt_, delay_counter, 1, 2000);
}

void spell_word(services& rt, std::string_view word, float letters_per_second, bool with_letters,
                const std::function<void()>& texts) {
  const double letter_time = 1.0 / letters_per_second;
  // At 2 letters a second each letter has 0.5 seconds: 0.375 for the hand and 0.125 for the empty
  // gap.
  const double stand = letter_time * 0.75, gap = letter_time - stand;
  // In a run of one letter the offset alternates: 0, shifted, 0. A different letter sets it back
  // to 0.
  int previous = 0, offset = 0;
  for (const word_letter& letter : built_in_alphabet().letters_of(word)) {
    const int k = letter.index;
    if (k >= 1 && k <= letter_count) {
      // A second hand in the same place would look like one letter held long.
      offset = k == previous && offset == 0 ? double_letter_shift() : 0;
      show_letter(rt, k, with_letters ? std::string(letter.text) : " ", stand, texts, offset);
    } else {
      rt.clear_screen();  // a blank, as the fingerspeller spells it
    }
    texts();
    rt.pause_seconds(stand);
    rt.clear_screen();
    // The clearing took the texts away too, so they are drawn again for the gap.
    texts();
    rt.hold_seconds(gap);
    previous = k;
  }
}

void quizword::show_word(float letters_per_second, bool with_letters) {
  shown_speed = showing_speed = letters_per_second;
  spell_word(rt_, word, letters_per_second, with_letters, [this] { print_texts(); });
  // Zero makes print_status fall back to the chosen speed.
  showing_speed = 0;
  // The answer is typed under the speed that + and - change.
  if (letters_per_second != speed) print_status();
}

void quizword::print_texts() {
  print_status();
  if (tries == 1) {
    rt_.locate(feedback_row, try_again_column);
    rt_.print_text("TRY AGAIN.", line::end);
  } else if (!verdict.empty()) {
    rt_.locate(feedback_row, verdict_column);
    rt_.print_text(verdict, line::end);
  }
  rt_.locate(hint_row, 1);
  rt_.print_text(hint_line, line::end);
  rt_.locate(double_hint_row, 1);
  rt_.print_text(double_letter_hint, line::stay);
}

void quizword::print_status() {
  const auto shown = static_cast<double>(showing_speed > 0 ? showing_speed : speed);
  // A replay's half speeds need two places (0.75); the speeds set, one.
  char number[8], text[40];
  // 1.5 gives 15 with no remainder and prints as 1.5; 0.75 gives 7.5 and prints as 0.75. The
  // padding to four places below lets the shorter number cover the longer.
  std::snprintf(number, sizeof number, std::fmod(shown * 10, 1.0) == 0 ? "%.1f" : "%.2f", shown);
  std::snprintf(text, sizeof text, "SPEED %-4s  + - TO CHANGE", number);
  rt_.locate(status_row, 1);
  rt_.print_text(text, line::stay);
  if (!practice) return;
  const std::string count = std::to_string(words_right) + " OF " + std::to_string(words_done);
  // Ends the count in column 40: "3 OF 5" has 6 characters and starts in column 35.
  rt_.locate(status_row, 41 - static_cast<int>(count.size()));
  rt_.print_text(count, line::stay);
}

// The row stops short of the last column, so the line never wraps onto the bottom row.
void quizword::print_answer() {
  std::string shown = "? " + answer + "_";
  // The blanks wipe out what a longer answer left on the row after a backspace.
  shown.resize(39, ' ');
  rt_.locate(answer_row, 1);
  rt_.print_text(shown, line::stay);
}

quizword::answer_end quizword::read_answer() {
  const question_asked asking(rt_);
  answer.clear();
  print_answer();
  for (;;) {
    key = rt_.poll_key();
    if (key.size() != 1) continue;  // no key yet, or one without a character
    const char c = key[0];
    if (c == keys::esc) throw back_to_length{};
    // Only a blank typed first asks for a replay; later ones belong to the answer, as between two
    // words.
    if (c == ' ' && answer.empty()) return answer_end::replay;
    if (c == '+' || c == '-') {
      change_speed(c == '+' ? speed_step : -speed_step);
      continue;
    }
    if (c == keys::enter) {
      // ENTER on an empty line is ignored, so it can't cost a try.
      if (!answer.empty()) return answer_end::typed;
      continue;
    }
    if (c == keys::backspace) {
      if (answer.empty()) continue;
      answer.pop_back();
    } else if ((is_letter(c) || c == ' ') && answer.size() < longest_answer) {
      answer += c;
    } else {
      continue;  // digits and signs are in no word
    }
    print_answer();
  }
}

void quizword::change_speed(float by) {
  speed = std::clamp(speed + by, slowest, fastest);
  // Stored at each change, so the choice outlasts an ESC in the middle of a word.
  rt_.kept.set(kept_speed, speed);
  print_status();
}

bool quizword::answer_is_right() const {
  // Both sides are squeezed alike, so a difference that squeezed removes doesn't count as a miss.
  return progress::squeezed(answer) == progress::squeezed(word);
}

}  // namespace kolvari
