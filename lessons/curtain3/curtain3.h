#pragma once
// CURTAIN3: seven theater words of kinds of show and who watches them.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from curtain3.toml, which the build keeps in the program.
const lesson_description& curtain3_lesson();

}  // namespace kolvari
