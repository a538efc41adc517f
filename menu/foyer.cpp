#include "menu/foyer.h"

#include <cmath>

namespace kolvari {

namespace {

struct menu_row {
  int row, column;
  const char* text;
};

constexpr menu_row menu_rows[] = {
    {5, 7, ">1.  Alphabet  -the manual alphabet"},
    {7, 7, ">2.  Drama (1) -produce, direct, stage, theater, "},
    {8, 22, "-manage, performance, performer"},
    {10, 7, ">3.  Drama (2) -improvise, scene, role, script,"},
    {11, 22, "-costume, make-up, rehearse"},
    {13, 7, ">4.  Drama (3) -act, drama, comedy, tragedy,"},
    {14, 22, "-program, audience, ballet"},
    {16, 7, ">5.  Fingerspeller -fingerspell according to keypress"},
    {18, 7, ">6.  More Choices                   "},
    {20, 7, ">7.  End"},
};

// Indexed by the choice; choices 5 to 7 ask nothing.
constexpr const char* practice_target[] = {"", "HANDSHOW", "CURTAIN1", "CURTAIN2", "CURTAIN3"};
constexpr const char* hand_over_target[] = {"",         "QUIZABC",  "CURTAIN1", "CURTAIN2",
                                            "CURTAIN3", "WORDHAND", "ANNEX"};

bool is(const std::string& answer, char capital) {
  return answer.size() == 1 && (answer[0] == capital || answer[0] == capital + 32);
}

}  // namespace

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

void foyer::set_up_screen() {
  rt_.clear_screen();
  rt_.hide_key_labels();
  rt_.set_screen_mode(screen_mode::text);
  rt_.set_width(80);
  rt_.set_colours(11, 1, 9);
  rt_.clear_screen();
  rt_.locate(1, 8);
  rt_.print_text("Welcome to K O L V A R I for Theater", line::end);
  rt_.locate(2, 9);
  rt_.print_text("Signs for the stage, hand by hand, for learners and teachers", line::end);
  rt_.set_colours(12, 1, 9);
  rt_.print_text("    >>>>>=========================================<<<<<", line::end);
  rt_.set_width(80);
  rt_.set_colours(14, 1, 9);
  for (const menu_row& r : menu_rows) {
    rt_.locate(r.row, r.column);
    rt_.print_text(r.text, line::end);
  }
}

// Step A: asked until a whole number from 1 to 7. A fraction such as 2.5 would pass the
// range test and then match no choice exactly, so it is refused like one out of range.
int foyer::ask_choice() {
  for (;;) {
    rt_.locate(21, 4);
    rt_.set_colours(12, 1, 9);
    rt_.print_text(" >>>>>=========================================<<<<<", line::end);
    rt_.set_colours(15, 1, 9);
    rt_.locate(23, 6);
    choice_text = rt_.input_line("Press number for choice");
    choice = text_to_number(choice_text);
    if (choice >= 1 && choice <= 7 && choice == std::floor(choice)) return static_cast<int>(choice);
  }
}

void foyer::run() {
  set_up_screen();
  const int c = ask_choice();
  if (c == 7) {
    rt_.clear_screen();
    rt_.end_program();
  }
  if (c <= 4) {
    ask_practice_or_test(rt_);
    if (rt_.mode == 3) rt_.hand_over(practice_target[c]);
  }
  rt_.hand_over(hand_over_target[c]);
}

}  // namespace kolvari
