#pragma once
// ANNEX, the second menu ("More Choices"): the lessons it is handed, each with the words it
// teaches, and the way back to FOYER. Those lessons hand back here. Esc at the choice goes
// back to FOYER, at the practice or test and the sound questions back to the choice.
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_screen.h"
#include "runtime/suite.h"

namespace kolvari {

// One of ANNEX's lessons as its menu lists it.
struct annex_choice {
  const char* title;               // "Traits"
  std::vector<const char*> lines;  // what follows the dash, one text a row
  const char* program = nullptr;   // handed over to
  bool practice_only = false;      // MODE 3 without asking
  bool menu = false;               // another menu: handed over to without asking
  bool refused = false;            // shown without a number, and cannot be chosen
  // What the first row says after the dash, worked out when the menu is shown; "" keeps
  // lines[0].
  std::function<std::string(services&)> first_line_now = {};
};

// How a menu of such choices looks: ANNEX itself, or a list of lessons reached from it.
struct choice_menu_form {
  const char* title;
  const char* credit;
  annex_choice back;          // the last row, and where Esc at the choice goes
  int gap = 1;                // blank rows after each choice
  std::string footnote = {};  // a line between the rule and the question, when not ""
};

// ANNEX's own.
choice_menu_form annex_form();
// "Your lessons": a teacher's lessons, one row each, and the way back to ANNEX.
choice_menu_form your_lessons_form();
// ANNEX's choice that leads to it.
annex_choice your_lessons_choice(const char* program);

class annex : public program {
 public:
  annex(services& rt, std::vector<annex_choice> choices, choice_menu_form form = annex_form());
  void run() override;

 private:
  services& rt_;
  choice_menu_form form_;
  std::vector<annex_choice> choices_;
  std::vector<const annex_choice*> numbered_;  // by the number the learner types
  std::vector<std::string> texts_;
  std::vector<menu_row> rows_;
};

}  // namespace kolvari
