#pragma once
// Printable sheets: each sign or letter in a tile of a grid that fills the page's printable
// width at 300 dpi, a moving one's key positions side by side with arrows, labelled in large
// type in the suite's font.
#include <optional>
#include <string>
#include <vector>

#include "export/images.h"
#include "export/recorder.h"
#include "lesson/lesson.h"
#include "runtime/pixels.h"

namespace kolvari {

struct paper_size {
  const char* name;
  int width, height;  // at 300 dpi
};
inline constexpr paper_size a4_paper{"a4", 2480, 3508};
inline constexpr paper_size letter_paper{"letter", 2550, 3300};
inline constexpr int sheet_dpi = 300;
inline constexpr int sheet_margin = 118;  // 10 mm
// After the pictures' four colours: the page and its ink.
inline constexpr std::uint8_t paper = 4, ink = 5;

struct sheet_options {
  paper_size size = a4_paper;
  colours palette = colours::print;
  bool tall = false;  // each screen pixel 6/5 as tall as wide, as the window shows it
};

// One labelled item: the screens (320 x 200) of its positions, in order.
struct sheet_entry {
  std::string label;
  std::vector<indexed_image> screens;
};

struct placed_entry {
  std::string label;
  int x, y, width, height;  // the tile
  int label_x, label_y, label_scale;
  crop_box crop;  // the part of the entry's screens the tile shows, each position's
  // A moving entry's key positions on the page, left to right; none for a still one.
  std::vector<crop_box> positions;
};

struct sheet {
  indexed_image image;
  crop_box crop;  // the size of every tile's part of its screens
  int columns = 1;
  std::vector<placed_entry> entries;
};

// The smallest box, with a little border, holding every drawn pixel (not colour 0) of the
// entry's screens.
crop_box drawn_area(const sheet_entry& entry);

// The entries in a grid as wide as the printable width, with as few columns as let every
// row fit on the page.
sheet make_sheet(const std::string& title, const std::vector<sheet_entry>& entries,
                 const sheet_options& o);

// Every letter as HANDSHOW shows it, A to Z.
std::vector<recording> record_letters(bool left_handed = false);
// Every sign of the lesson in order; nullopt when one shows nothing.
// A teacher's lesson with the library it was read into, handed to every run.
std::optional<std::vector<recording>> record_lesson(
    const lesson_description& lesson, bool left_handed = false,
    std::shared_ptr<const lesson_library> lessons = nullptr);

// The 26 hands; J and Z by the positions of their holds.
sheet alphabet_sheet(const std::vector<recording>& letters, const sheet_options& o = {});
// The signs of a lesson, each with its number and word.
sheet lesson_sheet(const lesson_description& lesson, const std::vector<recording>& signs,
                   const sheet_options& o = {});

}  // namespace kolvari
