#include "alphabet/handshow.h"

#include "alphabet/letters.h"

namespace kolvari {

void handshow::set_up_screen() {
  rt_.hide_key_labels();
  rt_.clear_screen();
  rt_.set_screen_mode(screen_mode::graphics);
  rt_.set_colours(1, 7);
}

// Too long for row 22 from column 20: "<ESC> FOR MENU" wraps to row 23.
void handshow::print_prompt() {
  rt_.locate(22, 20);
  rt_.print_text("PRESS A LETTER          <ESC> FOR MENU", line::end);
}

// The space bar counts as no key at all.
void handshow::wait_for_key() {
  do {
    key = rt_.poll_key();
  } while (key.empty() || key == " ");
}

void handshow::run() {
  set_up_screen();
  for (;;) {
    print_prompt();
    int c;
    for (;;) {
      wait_for_key();
      if (key[0] == keys::esc) rt_.hand_over("FOYER");
      c = static_cast<unsigned char>(key[0]);
      // Keys without a character start with code 0 and fall below 65 too.
      if (c < 65 || c > 122 || (c >= 91 && c <= 96)) continue;
      break;
    }
    if (c - 64 < 1 || c - 64 > letter_count) {
      c -= 32;
      key[0] = static_cast<char>(c);
    }
    show_letter(rt_, c - 64, key, letter_hold);
  }
}

}  // namespace kolvari
