#pragma once
// What a lesson program hands the lesson engine.
#include <vector>

#include "lesson/script.h"

namespace kolvari {

struct legend_line {
  int row, column;
  const char* text;
};

// The lesson's form of draw_head: the draw-macro texts it runs once HEAD has its fixed text,
// whose shape parts can only be HEAD. A lesson without a head (HEARTS) has none.
struct head_form {
  std::vector<std::vector<text_part>> texts;

  static const head_form curtain, traits, moods, none;
};
inline const head_form head_form::curtain{{{"C0M185,100C3S16"}, {"X", HEAD}}};
inline const head_form head_form::traits{{{"C0M185,100C3S16"}, {HEAD}}};
inline const head_form head_form::moods{{{"C0M185,100C3S16X", HEAD, "S14"}}};  // leaves scale 14
inline const head_form head_form::none{};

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
  // How a menu lists it and what the help says it teaches; a file that leaves them out has
  // them made from its name and words.
  const char* title = nullptr;               // "Traits", after the choice's number
  std::vector<const char*> menu_lines = {};  // "-brighter, darker, ...": a row each, after it
  const char* teaches = nullptr;             // "brighter, darker, faster, ..."
  int annex_place = 0;  // a built-in lesson's number among ANNEX's choices; 0: FOYER's
};

}  // namespace kolvari
