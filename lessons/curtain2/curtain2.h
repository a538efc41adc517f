#pragma once
// CURTAIN2: seven theater words of preparing a performance.
#include "lesson/lesson.h"

namespace kolvari {

// Read once from curtain2.toml, which the build keeps in the program.
const lesson_description& curtain2_lesson();

}  // namespace kolvari
