#pragma once
// MOODS: eight words of feeling.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from moods.toml, which the build keeps in the program.
const lesson_description& moods_lesson();

}  // namespace kolvari
