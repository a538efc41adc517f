#pragma once
// CURTAIN1: seven theater words of making and running a show.
#include "lesson/lesson.h"

namespace kolvari {

const lesson_description& curtain1_lesson();

}  // namespace kolvari
