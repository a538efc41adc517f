/*
 * Draws the main menu, takes one choice and leaves for another program, with the answers to the
 * practice and sound questions carried in rt_.mode. There is no loop in run(): it relies on
 * hand_over and end_program not returning, or a practice of choice 1 would go on to hand over to
 * the quiz as well.
 */
#include "menu/foyer.h"

#include "menu/menu_screen.h"

namespace kolvari {

namespace {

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
// Choices 2 to 4 name the same program in both tables, with mode telling practice from test.
constexpr const char* hand_over_target[] = {"",         "QUIZABC",  "CURTAIN1", "CURTAIN2",
                                            "CURTAIN3", "WORDHAND", "ANNEX"};

}  // namespace

void foyer::run() {
  set_up_menu_screen(rt_, "Welcome to K O L V A R I for Theater",
                     "Signs for the stage, hand by hand, for learners and teachers", menu_rows);
  const int choice = ask_menu_choice(rt_, 7);
  if (choice == 7) {
    rt_.clear_screen();
    rt_.end_program();
  }
  if (choice <= 4) {
    ask_practice_or_test(rt_);
    if (rt_.mode == 3) rt_.hand_over(practice_target[choice]);
  }
  rt_.hand_over(hand_over_target[choice]);
}

}  // namespace kolvari
