#pragma once
// The sign studio's model of a sign: poses (which shapes stand where at each hold), read from
// a sign's steps and written back as the suite's own steps. A teacher places shapes and sets
// holds; the steps that show, hold and erase them are the studio's business.
#include <forward_list>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/lesson_file.h"
#include "runtime/screen.h"
#include "runtime/services.h"

namespace kolvari {

// One shape standing in a pose.
struct studio_placed {
  std::string shape;  // HAND_A ... HAND_L, or a letter's hand LETTER_A ... LETTER_Z
  int x = 150, y = 140;
  int turn = 0;  // in steps of 15 degrees, counter-clockwise
  int scale = 10;
  bool mirror = false;  // the other hand: left and right swapped

  friend bool operator==(const studio_placed&, const studio_placed&) = default;
};

// What stands at one hold of a sign. A circle pose moves `circle` once round the lesson's
// circle while `shapes` stand, and holds as the circle does.
struct studio_pose {
  std::vector<studio_placed> shapes;
  double hold = 1;     // seconds
  std::string circle;  // the hand moved round, or none
  int circle_scale = 10;
  std::vector<std::string> sets;  // hands given their values just before this pose

  friend bool operator==(const studio_pose&, const studio_pose&) = default;
};

// Poses first..last (from 0) run `passes` times in all.
struct studio_repeat {
  int first = 0, last = 0, passes = 2;
  friend bool operator==(const studio_repeat&, const studio_repeat&) = default;
};

// A hand shape of the sign's table. One the teacher did not edit keeps its value as written.
struct studio_hand {
  std::string name;                // HAND_A ... HAND_L
  std::vector<text_part> written;  // as the file gave it
  std::string text;                // an edited hand's text, in the studio's tidy form
  bool edited = false;
};

// A figure string drawn before the first pose, where it stands (the torsos carry their own
// place) and at what scale: the studio draws it again after each erase, so no hand's erasing
// leaves a hole in the figure.
struct studio_figure_part {
  shape_name shape = HEAD;
  int x = 185, y = 100, scale = 16;
  bool placed = true;  // false: the shape's own text moves the pen to its place
  friend bool operator==(const studio_figure_part&, const studio_figure_part&) = default;
};

class studio_sign {
 public:
  std::string word;
  std::vector<std::string> also;
  std::vector<studio_hand> hands;
  std::vector<studio_figure_part> figure;
  std::vector<studio_pose> poses;
  std::vector<studio_repeat> repeats;

  // Whether the steps opened as poses; when not, `kept` holds them all and they are written
  // as they came. `why` says what stood in the way.
  bool as_poses = true;
  std::string why;

  // The steps before the first pose (the figure as the lesson draws it), kept as they came.
  std::vector<step> prelude;
  // Every step as read, written back unchanged while the poses are as read.
  std::vector<step> kept;

  // A new sign: the figure (head and torso) and no pose.
  static studio_sign new_sign(std::string word);

  // The hand named, or nullptr.
  studio_hand* hand(std::string_view name);
  const studio_hand* hand(std::string_view name) const;
  // A new hand of the next free name (HAND_A first) with `text`; "" when all twelve are used.
  std::string add_hand(const std::string& text);
  // Gives a hand a text of the teacher's own, in the studio's tidy form.
  void edit_hand(std::string_view name, const std::string& text);
  // The hand's value as the sign gives it before its first step: joined shapes resolved.
  std::string hand_text(std::string_view name) const;

  // A pose at the end of the timeline: the shapes of the pose before it, held `hold` seconds.
  // Returns its index.
  int add_pose(double hold = 1);
  // Stands `shape` in pose k at (x, y), at the scale of the shape placed last (else 10).
  studio_placed& place(int k, const std::string& shape, int x, int y);
  // Poses first..last run `passes` times in all.
  void repeat_poses(int first, int last, int passes);

  // Whether poses, repeats and figure are as read, so the steps read are written back.
  bool unchanged() const;
  // Writes the studio's own steps even while the poses are as read.
  bool rewritten = false;

  // The step texts the sign is written with, one a step, as a lesson file writes them.
  std::vector<std::string> step_texts() const;

 private:
  friend struct studio_reading;
  friend class studio_lesson;
  std::string hand_text(std::string_view name, int depth) const;
  // The texts of `written` and the steps, the sign's own, so that a sign outlives the
  // lesson it was read from; shared by copies, since none is changed.
  std::shared_ptr<std::forward_list<std::string>> texts_ =
      std::make_shared<std::forward_list<std::string>>();
  std::vector<studio_pose> read_poses_;
  std::vector<studio_repeat> read_repeats_;
  std::vector<studio_figure_part> read_figure_;
  std::vector<std::string> read_hand_names_;
};

// A lesson open in the studio: its settings as read, and its signs as the studio holds them.
class studio_lesson {
 public:
  studio_lesson() = default;

  std::string name = "MY-SIGNS";
  std::string hint_line = "PRESS THE NUMBER        <ESC> FOR MENU";
  std::string return_program = "ANNEX";
  double retry_pause = 2;
  bool practice_only = false;
  head_form draw_head = head_form::curtain;
  circle_parameters circle{};
  std::vector<studio_sign> signs;
  // The legend as read; written again while the words are those it was read with, else
  // written anew from the words.
  std::vector<legend_text> legend;
  // How menus list it, as read; left out, they are made from the name and words.
  std::optional<std::string> title, teaches;
  std::vector<std::string> menu_lines;
  int annex_place = 0;

  // Reads a lesson; a sign whose steps cannot be shown as poses keeps them as they are.
  static studio_lesson from(const lesson_description& lesson);
  // Reads a lesson file's text; nullopt with the faults when the file has any.
  static std::optional<studio_lesson> read(std::string_view file_text,
                                           std::vector<lesson_fault>* faults = nullptr);

  // The lesson as the suite plays it; it and its texts live until the next call.
  const lesson_description& description() const;
  // The lesson file: its word list and legend written from the signs' words.
  std::string file_text() const;

 private:
  std::vector<std::string> legend_words_;
  mutable std::shared_ptr<std::forward_list<std::string>> texts_ =
      std::make_shared<std::forward_list<std::string>>();
  // The texts of the description last built, made anew by each.
  mutable std::shared_ptr<std::forward_list<std::string>> built_texts_;
  mutable lesson_description built_{};
  const char* keep(std::string text) const;
  sign_script script_of(const studio_sign& s) const;
};

// The sign as the suite plays it. While its poses are as read, the steps read; else the
// studio's own: each pose shown with pen-up moves, held, and erased the same way, the figure
// drawn again after each erase. Its texts are kept by `keep`.
sign_script studio_script(const studio_sign& sign,
                          const std::function<const char*(std::string)>& keep);

// The pictures at each hold of sign k (from 1) as the lesson shows it in practice: the
// legend, the hint line and the sign, drawn by the suite on `rt`.
std::vector<screen> sign_holds(services& rt, const lesson_description& lesson, int k);

// ---- Drawing a new hand -------------------------------------------------------------------

// A hand drawn as strokes snapped to the eight directions, counted at the scale it is drawn
// at, with moves that draw nothing; undone and redone a stroke at a time.
class hand_drawing {
 public:
  enum direction { up, up_right, right, down_right, down, down_left, left, up_left };
  struct stroke {
    direction way = up;
    int count = 1;
    bool drawn = true;  // false: the pen moves up
    friend bool operator==(const stroke&, const stroke&) = default;
  };

  explicit hand_drawing(int scale = 10) : scale_(scale) {}

  // A stroke of (dx, dy) screen pixels: to the nearest of the eight directions, its count
  // the length in counts of scale/4 pixels, at least 1. Returns the stroke added.
  stroke add(double dx, double dy, bool drawn = true);
  void add(stroke s);
  bool undo();
  bool redo();
  void clear();

  const std::vector<stroke>& strokes() const { return strokes_; }
  int scale() const { return scale_; }
  // The hand's text in the studio's tidy form, "U3E2BR4D1": capitals, every count written.
  std::string text() const;

 private:
  int scale_;
  std::vector<stroke> strokes_, undone_;
};

// The mirror image of a hand's text: left and right swapped, turns the other way.
std::string mirrored_hand_text(std::string_view text);

}  // namespace kolvari
