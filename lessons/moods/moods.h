#pragma once
// MOODS: eight words of feeling.
#include "lesson/lesson.h"

namespace kolvari {

const lesson_description& moods_lesson();

}  // namespace kolvari
