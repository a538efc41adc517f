#pragma once
// The built-in lessons as the registry lists them, made at build time from their files
// (lessons/NAME/NAME.toml), so that the registry knows them without reading one.
#include <span>

#include "lesson/lesson.h"

namespace kolvari {

struct built_in_lesson {
  const char* name;
  const char* teaches;
  const char* title;                        // ANNEX's lessons'; else null
  std::span<const char* const> menu_lines;  // ANNEX's lessons'
  int annex_place;                          // its number among ANNEX's choices; 0: FOYER's
  bool practice_only;
  const lesson_description& (*read)();  // the lesson, read from its file at the first call
};

// In the order of their files' names.
std::span<const built_in_lesson> built_in_lesson_rows();

}  // namespace kolvari
