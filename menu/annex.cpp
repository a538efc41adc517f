#include "menu/annex.h"

#include <cmath>

#include "menu/foyer.h"

namespace kolvari {

namespace {

struct menu_row {
  int row, column;
  const char* text;
};

// Laid out as FOYER lays out its lessons: the words after the dash in column 22.
constexpr menu_row menu_rows[] = {
    {5, 7, ">1.  Traits    -brighter, darker, faster, slower,"},
    {6, 22, "-louder, little, big, quieter (always practice)"},
    {8, 7, ">2.  Feelings  -embarrassed, relieved, jealous, surprised,"},
    {9, 22, "-enthusiastic, curious, discouraged, frustrated"},
    {11, 7, ">3.  Emotions  -love, angry, sad, happy, hurt, proud, afraid, sorry"},
    {13, 7, ">4.  Main Menu -back to the first choices"},
};

constexpr int last_choice = 4;
constexpr const char* hand_over_target[] = {"", "TRAITS", "MOODS", "HEARTS", "FOYER"};

}  // namespace

void annex::set_up_screen() {
  rt_.clear_screen();
  rt_.hide_key_labels();
  rt_.set_screen_mode(screen_mode::text);
  rt_.set_width(80);
  rt_.set_colours(11, 1, 9);
  rt_.clear_screen();
  rt_.locate(1, 8);
  rt_.print_text("More Choices from K O L V A R I for Theater", line::end);
  rt_.locate(2, 9);
  rt_.print_text("Describing words, feelings and emotions, sign by sign", line::end);
  rt_.set_colours(12, 1, 9);
  rt_.print_text("    >>>>>=========================================<<<<<", line::end);
  rt_.set_width(80);
  rt_.set_colours(14, 1, 9);
  for (const menu_row& r : menu_rows) {
    rt_.locate(r.row, r.column);
    rt_.print_text(r.text, line::end);
  }
}

// Asked until a whole number of a choice; anything else rewrites the rule and asks again
// in the same place, as FOYER does.
int annex::ask_choice() {
  for (;;) {
    rt_.locate(21, 4);
    rt_.set_colours(12, 1, 9);
    rt_.print_text(" >>>>>=========================================<<<<<", line::end);
    rt_.set_colours(15, 1, 9);
    rt_.locate(23, 6);
    choice_text = rt_.input_line("Press number for choice");
    choice = text_to_number(choice_text);
    if (choice >= 1 && choice <= last_choice && choice == std::floor(choice))
      return static_cast<int>(choice);
  }
}

void annex::run() {
  set_up_screen();
  const int c = ask_choice();
  // TRAITS practises whatever it is handed; MODE 3 says so before it starts.
  if (c == 1) rt_.mode = 3;
  if (c == 2 || c == 3) ask_practice_or_test(rt_);
  rt_.hand_over(hand_over_target[c]);
}

}  // namespace kolvari
