#include "alphabet/wordhand.h"

#include <cmath>
#include <vector>

#include "alphabet/alphabet_file.h"
#include "alphabet/letters.h"

namespace kolvari {

namespace {
constexpr int space_code = 27;
}

// Asked again on the next line until 1, 2 or 3. A fraction such as 2.5 would pass the range
// test and then match no speed, leaving a delay of a few passes, so it is asked again too.
void wordhand::ask_speed() {
  do {
    speed = rt_.input_number("SPEED DESIRED (1=SLOW,2=MED.3=FAST)");
  } while (speed > 3 || speed < 1 || speed != std::floor(speed));
  if (speed == 1) speed = 2000;
  if (speed == 2) speed = 1000;
  if (speed == 3) speed = 700;
}

// Too long for row 22 from column 20: it wraps to row 23 and the first word is typed on 24.
void wordhand::set_up_word_prompt() {
  rt_.set_screen_mode(screen_mode::graphics);
  rt_.set_colours(1, 7);
  rt_.locate(22, 20);
  rt_.print_text("TYPE WORD-<enter> <enter> alone FOR MENU", line::end);
}

// Asks until a word can be spelled; "LIST" and refused words are asked again on the next line.
void wordhand::read_word() {
  for (;;) {
    word = rt_.input_line("");
    if (word.empty()) rt_.hand_over("FOYER");
    if (word[0] == keys::esc) rt_.hand_over("FOYER");
    const int first = static_cast<unsigned char>(word[0]) - 64;
    if (first > 26 || first < 1) normalise_word();
    if (word == "LIST") continue;
    if (code_word()) return;
  }
}

// False when a character is neither a letter of the alphabet nor a space: the word is refused.
bool wordhand::code_word() {
  const std::vector<word_letter> pieces = built_in_alphabet().letters_of(word);
  letters_in_word = pieces.size();
  letter_texts.assign(pieces.size() + 1, std::string());
  for (std::size_t i = 1; i <= pieces.size(); ++i) {
    const word_letter& p = pieces[i - 1];
    letter_texts[i] = p.text;
    if (p.index != 0) {
      letter_codes[i] = static_cast<float>(p.index);
    } else if (p.text == " ") {
      letter_codes[i] = space_code;
    } else {
      return false;
    }
  }
  return true;
}

void wordhand::spell_word() {
  for (std::size_t j = 1; j <= letters_in_word; ++j) {
    const int code = static_cast<int>(letter_codes[j]);
    letter_text = letter_texts[j];
    if (code >= 1 && code <= letter_count) show_letter(rt_, code, letter_text, letter_hold);
    else show_blank();
    letter_delay();
  }
}

// Capitals stay, small letters become capitals, everything else is dropped.
void wordhand::normalise_word() {
  const std::size_t length = word.size();
  for (std::size_t p = 1; p <= length;) {
    if (p > word.size()) break;
    char& c = word[p - 1];
    if (c >= 'A' && c <= 'Z') {
      ++p;
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
      ++p;
    } else {
      word.erase(p - 1, 1);
    }
  }
}

void wordhand::show_blank() {
  rt_.clear_screen();
  letter_delay();
}

// The counter runs from 0 up to `speed`: one pass more than the count.
void wordhand::letter_delay() { rt_.counting_delay(static_cast<long>(speed) + 1); }

void wordhand::run() {
  rt_.clear_screen();
  rt_.print_text("BE SURE CAPS LOCK IS ON.  LETTERS ONLY--NO PUNCTUATION.", line::end);
  ask_speed();
  for (;;) {
    set_up_word_prompt();
    read_word();
    spell_word();
    rt_.clear_screen();
  }
}

}  // namespace kolvari
