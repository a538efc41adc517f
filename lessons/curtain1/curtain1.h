#pragma once
// CURTAIN1: seven theater words of making and running a show.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from curtain1.toml, which the build keeps in the program.
const lesson_description& curtain1_lesson();

}  // namespace kolvari
