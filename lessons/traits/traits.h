#pragma once
// TRAITS: eight describing words, always in practice.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from traits.toml, which the build keeps in the program.
const lesson_description& traits_lesson();

}  // namespace kolvari
