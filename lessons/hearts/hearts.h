#pragma once
// HEARTS: eight words of emotion, with their own faces and torso places.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from hearts.toml, which the build keeps in the program.
const lesson_description& hearts_lesson();

}  // namespace kolvari
