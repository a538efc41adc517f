#pragma once
// Printable sheets: pictures of hands cut from the screen and labelled in the suite's font,
// on a page that prints on A4 and on Letter at 300 dpi.
#include <optional>
#include <string>
#include <vector>

#include "export/recorder.h"
#include "lesson/lesson.h"
#include "runtime/pixels.h"

namespace kolvari {

inline constexpr int sheet_width = 2480;   // A4's width at 300 dpi; Letter is wider
inline constexpr int sheet_height = 3300;  // Letter's height at 300 dpi; A4 is taller
inline constexpr int sheet_dpi = 300;
inline constexpr int sheet_margin = 118;   // 1 cm
inline constexpr std::uint8_t paper = 4, ink = 5;  // after the screen's four colours

struct crop_box {
  int x = 0, y = 0, width = 0, height = 0;
};

// One labelled item: the screens (320 x 200) shown side by side.
struct sheet_entry {
  std::string label;
  std::vector<indexed_image> screens;
};

struct placed_picture {
  int x, y;             // where the cut screen sits on the page, scaled
  std::size_t screen;   // which of the entry's screens
};

struct placed_entry {
  std::string label;
  int label_x, label_y, label_scale;
  std::vector<placed_picture> pictures;
};

struct sheet {
  indexed_image image;
  crop_box crop;  // the part of each screen shown
  int scale = 1;  // each screen pixel scale x scale
  std::vector<placed_entry> entries;
};

// The smallest box holding every pixel of the screens that differs from `background` (or
// from colour 0 where none is given) above row `below_y`.
crop_box changed_area(const std::vector<sheet_entry>& entries, const indexed_image* background, int below_y);

// The entries laid out in reading order at the largest whole scale that fits the page; with
// `line_each` each entry begins a line.
sheet make_sheet(const std::string& title, const std::vector<sheet_entry>& entries, const crop_box& crop,
                 bool line_each);

// Every letter as HANDSHOW shows it, A to Z.
std::vector<recording> record_letters(bool left_handed = false);
// Every sign of the lesson in order; nullopt when one shows nothing.
std::optional<std::vector<recording>> record_lesson(const lesson_description& lesson,
                                                   bool left_handed = false);

// The 26 hands; J and Z with the pictures of each of their holds.
sheet alphabet_sheet(bool left_handed = false);
sheet alphabet_sheet(const std::vector<recording>& letters);
// The signs of a lesson, each with its number and word.
std::optional<sheet> lesson_sheet(const lesson_description& lesson, bool left_handed = false);
sheet lesson_sheet(const lesson_description& lesson, const std::vector<recording>& signs);

}  // namespace kolvari
