/*
 * Draws a menu and puts its questions, asking again until an answer fits. No state is kept here: a
 * choice comes back as the return value, while practice, test and sound go into rt.mode for the
 * program that runs next.
 */
#include "menu/menu_screen.h"

#include <cmath>
#include <string>

namespace kolvari {

namespace {
// Adding 32 turns an ASCII capital into its small letter, 'P' (80) into 'p' (112).
bool is(const std::string& answer, char capital) {
  return answer.size() == 1 && (answer[0] == capital || answer[0] == capital + 32);
}
// input_line gives Esc typed as the first key as the answer itself.
bool goes_back(const std::string& answer, on_escape esc) {
  return esc == on_escape::go_back && answer.size() == 1 && answer[0] == keys::esc;
}
}  // namespace

void set_up_menu_screen(services& rt, const char* title, const char* credit,
                        std::span<const menu_row> rows) {
  rt.clear_screen();
  rt.hide_key_labels();
  rt.set_screen_mode(screen_mode::text);
  rt.set_width(80);
  rt.set_colours(11, 1, 9);
  rt.clear_screen();
  rt.locate(1, 8);
  rt.print_text(title, line::end);
  rt.locate(2, 9);
  rt.print_text(credit, line::end);
  rt.set_colours(12, 1, 9);
  rt.print_text("    >>>>>=========================================<<<<<", line::end);
  rt.set_width(80);
  rt.set_colours(14, 1, 9);
  for (const menu_row& r : rows) {
    rt.locate(r.row, r.column);
    rt.print_text(r.text, line::end);
  }
}

int ask_menu_choice(services& rt, int last, on_escape esc) {
  for (;;) {
    rt.locate(21, 4);
    rt.set_colours(12, 1, 9);
    rt.print_text(" >>>>>=========================================<<<<<", line::end);
    rt.set_colours(15, 1, 9);
    rt.locate(23, 6);
    const std::string answer = rt.input_line("Press number for choice");
    if (goes_back(answer, esc)) return 0;
    const float choice = text_to_number(answer);
    // With `last` 7, an answer of 7 passes and 8 is asked again; the floor test makes the cast
    // exact.
    if (choice >= 1 && choice <= static_cast<float>(last) && choice == std::floor(choice))
      return static_cast<int>(choice);
  }
}

bool ask_practice_or_test(services& rt, on_escape esc) {
  for (;;) {
    rt.locate(23, 6);
    const std::string answer = rt.input_line("Practice {demonstation} or test {check skill} (P/T)");
    if (goes_back(answer, esc)) return false;
    if (is(answer, 'P')) {
      rt.mode = 3;
      return true;
    }
    if (is(answer, 'T')) break;
  }
  // Nothing has been stored for T yet: mode is written just before returning true, so Esc here
  // still leaves the old value.
  for (;;) {
    const std::string answer = rt.input_line("SOUND (Y/N)");
    if (goes_back(answer, esc)) return false;
    if (is(answer, 'Y')) {
      rt.mode = 1;
      return true;
    }
    if (is(answer, 'N')) {
      rt.mode = 2;
      return true;
    }
  }
}

}  // namespace kolvari
