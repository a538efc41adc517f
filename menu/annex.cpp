#include "menu/annex.h"

#include "menu/menu_screen.h"

namespace kolvari {

namespace {

// Laid out as FOYER lays out its lessons: the words after the dash in column 22.
constexpr menu_row menu_rows[] = {
    {5, 7, ">1.  Traits    -brighter, darker, faster, slower,"},
    {6, 22, "-louder, little, big, quieter (always practice)"},
    {8, 7, ">2.  Feelings  -embarrassed, relieved, jealous, surprised,"},
    {9, 22, "-enthusiastic, curious, discouraged, frustrated"},
    {11, 7, ">3.  Emotions  -love, angry, sad, happy, hurt, proud, afraid, sorry"},
    {13, 7, ">4.  Spelling  -Read fingerspelling: watch a word, then type it"},
    {15, 7, ">5.  Main Menu -back to the first choices"},
};

constexpr int last_choice = 5;
// QUIZWORD asks its own questions.
constexpr const char* hand_over_target[] = {"", "TRAITS", "MOODS", "HEARTS", "QUIZWORD", "FOYER"};

}  // namespace

void annex::run() {
  set_up_menu_screen(rt_, "More Choices from K O L V A R I for Theater",
                     "Describing words, feelings and emotions, sign by sign", menu_rows);
  const int c = ask_menu_choice(rt_, last_choice);
  // TRAITS practises whatever it is handed; MODE 3 says so before it starts.
  if (c == 1) rt_.mode = 3;
  if (c == 2 || c == 3) ask_practice_or_test(rt_);
  rt_.hand_over(hand_over_target[c]);
}

}  // namespace kolvari
