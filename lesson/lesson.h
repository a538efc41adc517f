#pragma once
// What a lesson program hands the lesson engine.
#include <vector>

#include "lesson/script.h"

namespace kolvari {

struct legend_line {
  int row, column;
  const char* text;
};

// The lesson's form of draw_head (HEARTS has none).
enum class head_form { curtain, traits, moods, none };

// circle_path's parameters: CURTAIN2 radius 10, step 5, no hold, three texts per show;
// HEARTS radius 5, step 1, a 0.05 s hold, one text per show.
struct circle_parameters {
  int radius = 0;
  int step = 1;
  double hold = 0;
  bool three_texts = false;
};

struct lesson_description {
  const char* name;
  int word_count;
  const char* words;
  std::vector<legend_line> legend_lines;
  const char* hint_line;
  std::vector<sign_script> signs;  // sign k at index k - 1
  const char* return_program;
  double retry_pause;
  bool practice_only;
  head_form draw_head;
  circle_parameters circle;
};

}  // namespace kolvari
