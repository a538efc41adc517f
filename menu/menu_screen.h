#pragma once
// What FOYER and ANNEX share: the menu screen, the choice question, and the practice/test
// and sound questions.
#include <span>

#include "runtime/services.h"

namespace kolvari {

struct menu_row {
  int row, column;
  const char* text;
};

// The text screen in light cyan on blue with a light blue border, the title on row 1 and
// the credit line on row 2, the light red rule on row 3, then the rows in yellow.
void set_up_menu_screen(services& rt, const char* title, const char* credit,
                        std::span<const menu_row> rows);

// What Esc typed alone does at a question: refused like any answer that is not one, or the
// way back one menu.
enum class on_escape { refuse, go_back };

// The choice question at row 23, column 6, with the light red rule written again on row 21
// before every asking, until a whole number from 1 to `last`, or 0 for Esc when it goes back.
// A fraction such as 2.5 would pass a range test and then match no choice, so it is refused
// like one out of range.
int ask_menu_choice(services& rt, int last, on_escape esc = on_escape::refuse);

// Asks at row 23, column 6 until P or T; for T asks the sound question at the cursor until
// Y or N. Sets MODE: 3 practice, 1 test with sound, 2 test without. False, MODE untouched,
// when Esc goes back.
bool ask_practice_or_test(services& rt, on_escape esc = on_escape::refuse);

}  // namespace kolvari
