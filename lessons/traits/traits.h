#pragma once
// TRAITS: eight describing words, always in practice.
#include "lesson/lesson.h"

namespace kolvari {

const lesson_description& traits_lesson();

}  // namespace kolvari
