#pragma once
// The screen as words, for a reader that cannot see the picture: the text a sighted learner
// reads there, row by row, and a short description of the picture.
#include <string>

#include "runtime/screen.h"

namespace kolvari {

// The text of one row as it is seen, from the screen's text cells, with its trailing blanks
// left off: on the graphics screen a cell whose pixels no longer show its character (a
// drawing crosses it) reads as a blank.
std::string shown_row(const screen& s, int row);

// What the picture holds, in a sentence or two. It never says which sign, letter or word is
// drawn: while a question waits for its answer (`question_waits`) it says only that one does.
std::string screen_description(const screen& s, bool question_waits);

}  // namespace kolvari
