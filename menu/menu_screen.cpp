#include "menu/menu_screen.h"

#include <cmath>
#include <string>

namespace kolvari {

namespace {
bool is(const std::string& answer, char capital) {
  return answer.size() == 1 && (answer[0] == capital || answer[0] == capital + 32);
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

int ask_menu_choice(services& rt, int last) {
  for (;;) {
    rt.locate(21, 4);
    rt.set_colours(12, 1, 9);
    rt.print_text(" >>>>>=========================================<<<<<", line::end);
    rt.set_colours(15, 1, 9);
    rt.locate(23, 6);
    const float choice = text_to_number(rt.input_line("Press number for choice"));
    if (choice >= 1 && choice <= static_cast<float>(last) && choice == std::floor(choice))
      return static_cast<int>(choice);
  }
}

void ask_practice_or_test(services& rt) {
  for (;;) {
    rt.locate(23, 6);
    const std::string answer = rt.input_line("Practice {demonstation} or test {check skill} (P/T)");
    if (is(answer, 'P')) {
      rt.mode = 3;
      return;
    }
    if (is(answer, 'T')) break;
  }
  for (;;) {
    const std::string answer = rt.input_line("SOUND (Y/N)");
    if (is(answer, 'Y')) {
      rt.mode = 1;
      return;
    }
    if (is(answer, 'N')) {
      rt.mode = 2;
      return;
    }
  }
}

}  // namespace kolvari
