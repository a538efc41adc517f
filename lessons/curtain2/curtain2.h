#pragma once
// CURTAIN2: seven theater words of preparing a performance.
#include "lesson/lesson.h"

namespace kolvari {

const lesson_description& curtain2_lesson();

}  // namespace kolvari
