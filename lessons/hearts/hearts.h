#pragma once
// HEARTS: eight words of emotion, with their own faces and torso places.
#include "lesson/lesson.h"

namespace kolvari {

const lesson_description& hearts_lesson();

}  // namespace kolvari
