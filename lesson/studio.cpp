/*
 * Reads a sign's drawing steps into poses, lets them be changed, and writes steps back from them.
 * Reading runs the steps against an imaginary pen that notes which hands stand at each hold;
 * whatever does not fit that picture stops it, and the sign keeps its steps as they came. On the
 * way back, a sign whose poses are as read gives those steps again, while a changed one gets a
 * fresh show, hold, erase and figure redraw per pose. Scripts carry texts as bare pointers, so
 * their strings must stay alive in a list while the script is used. The rest collects a played
 * sign's held screens and turns pen strokes into a hand's text or mirror image.
 */
#include "lesson/studio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "lesson/engine.h"
#include "lesson/figure.h"
#include "lesson/lesson_file.h"
#include "runtime/draw_reader.h"

namespace kolvari {

namespace {

// Poses store whole steps, so an angle between them ends the reading: 45 becomes 3 and is written
// back as TA45, while 50 is refused.
constexpr int turn_step = 15;  // degrees of one step of a turn

// A linear search by name; a shape without a name text is passed over, and an unknown name gives
// nullopt, which callers must handle.
std::optional<shape_name> shape_called(std::string_view name) {
  for (int n = 0; n < shape_name_count; ++n)
    if (const char* t = shape_name_text(static_cast<shape_name>(n)); t && name == t)
      return static_cast<shape_name>(n);
  return std::nullopt;
}

// Rests on the enum keeping HAND_A to HAND_L in one unbroken run, as do the loops for a free name
// and the depth limit on joins.
bool is_hand(shape_name n) {
  return n >= HAND_A && n <= HAND_L;
}

bool is_letter(shape_name n) {
  return n >= LETTER_A && n <= LETTER_Z;
}

// A shape a pose places: a hand of the sign's, or a letter's hand.
bool placeable(shape_name n) {
  return is_hand(n) || is_letter(n);
}

// The pen as the reading follows it: what a text leaves for the next.
struct pen_state {
  // -1 is neither 3 nor 0, so a hand drawn before the sign sets a colour ends the reading.
  int colour = -1;  // unknown at the start of a sign
  int scale = 14;   // the lesson sets 14 before each sign
  int angle = 0;
  bool placed = false;  // where the pen stands is known: an M put it there
  int x = 0, y = 0;
  int jump_colour = -1;  // the colour of the line that M drew
};

// What one text does, as far as the studio needs to know.
struct text_effect {
  bool known = true;   // only the commands of the language
  bool moves = false;  // a move in one of the eight directions, drawn or not
  int jumps = 0;       // M commands
  int x = 0, y = 0;    // where the last M goes
  int colour_at_jump = -1;
  bool ends_in_x = false;
  // 0 stands for none; a scale below 1 is refused in `follow`, so the two cannot be confused.
  int leading_scale = 0;  // an S before any move: the text's own scale
  int first_colour = -1;  // the colour of its first move
};

// Follows `text` with the pen, which it leaves as the text leaves it. A text that ends in X
// (before the shape it runs) says so.
text_effect follow(std::string_view text, pen_state& pen) {
  text_effect e;
  draw_reader r(text);
  bool moved = false, blank = false;
  for (draw_command c; r.next(c);) {
    if (e.ends_in_x) return e.known = false, e;  // X ends the text
    switch (c.op) {
      case draw_op::move:
        if (!e.moves) e.first_colour = pen.colour;
        e.moves = moved = true;
        // Relative moves are not added up, so the place is unknown from here until an M gives a
        // new one.
        pen.placed = false;
        // A B holds for one move: it is used up here, and likewise after an M.
        blank = false;
        break;
      case draw_op::blank:
        blank = true;
        break;
      case draw_op::line_to:
        ++e.jumps;
        e.x = static_cast<int>(c.x), e.y = static_cast<int>(c.y);
        // Coordinates are cut to whole pixels; if that changes them, the place does not count as
        // known.
        pen.placed = c.x == e.x && c.y == e.y;
        pen.x = e.x, pen.y = e.y;
        // A pen-up move draws no line, as if drawn in the background.
        e.colour_at_jump = pen.jump_colour = blank ? 0 : pen.colour;
        blank = false;
        break;
      case draw_op::colour:
        pen.colour = static_cast<int>(c.value);
        break;
      case draw_op::scale:
        if (c.value < 1) return e.known = false, e;
        pen.scale = static_cast<int>(c.value);
        // The first S before a relative move wins. An M does not set `moved`, so a scale after it
        // still counts as leading.
        if (!moved && !e.leading_scale) e.leading_scale = pen.scale;
        break;
      case draw_op::turn:
        pen.angle = static_cast<int>(c.value);
        break;
      case draw_op::shape:
        e.known = false;
        return e;
      case draw_op::skipped:
        // The literal arrives without the shape that follows it in the step, so a closing X is
        // reported as lacking one. That fault is expected here; others make the text unknown.
        if (c.fault == draw_fault::x_without_shape) {
          e.ends_in_x = true;
          break;
        }
        e.known = false;
        return e;
    }
  }
  return e;
}

// One literal of a draw and the shape it runs, if any.
struct piece {
  const char* literal = nullptr;
  shape_name shape = shape_name_count;
};

// Pairs a literal with the shape directly after it. {"C3X", HAND_A, HAND_B, "TA0"} gives three
// pieces: "C3X" with HAND_A, an empty literal with HAND_B, and "TA0" with no shape.
std::vector<piece> pieces_of(const std::vector<text_part>& parts) {
  std::vector<piece> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].literal) {
      piece p{parts[i].literal};
      // The shape is consumed here, so the loop does not meet it again as a piece of its own.
      if (i + 1 < parts.size() && !parts[i + 1].literal) p.shape = parts[++i].shape;
      out.push_back(p);
    } else {
      out.push_back({"", parts[i].shape});
    }
  }
  return out;
}

}  // namespace

// ---- Reading a sign's steps into poses ----------------------------------------------------

struct studio_reading {
  const lesson_description& lesson;
  const sign_script& script;
  // `out.kept` must hold the script's steps before read() runs, because the prelude is copied from
  // it.
  studio_sign& out;

  pen_state pen;
  // The hands standing on the screen at this point of the reading, in the order they were drawn; a
  // hold takes a copy.
  std::vector<studio_placed> shown;
  // Names from `set` steps, waiting for the next hold to take them.
  std::vector<std::string> pending_sets;
  // Runs parallel to `out.poses`: entry k is the step, from 0, that made pose k. Repeats use it to
  // turn step numbers into pose numbers.
  std::vector<int> hold_step;  // the step of each pose's hold
  int first_pose_step = -1;
  // The last step that added a new figure part. Drawing a known part again does not move it, so a
  // loop may contain such redraws.
  int last_figure_step = -1;

  // A hand's value, joined shapes resolved; a chain of joins is followed no deeper than
  // the twelve hands go, and no longer than a sign may draw.
  std::string hand_value(shape_name n, int depth = 0) const {
    std::string text;
    if (is_letter(n)) return figure_string(n);
    // A hand that joins itself ends here with an empty text instead of recursing without end.
    if (depth > HAND_L - HAND_A) return text;
    for (const shape_entry& e : script.shapes)
      if (e.name == n)
        for (const text_part& p : e.value) {
          text += p.literal ? std::string(p.literal) : hand_value(p.shape, depth + 1);
          if (text.size() > static_cast<std::size_t>(lesson_file_limits::most_drawing)) return text;
        }
    return text;
  }

  // Returns false so that a caller can record the reason and stop in one statement. Poses read so
  // far stay in `out`; the caller of read() clears them.
  bool fail(std::string why) {
    out.as_poses = false;
    out.why = std::move(why);
    return false;
  }

  void pose_starts(int i) {
    // The first call wins: the steps before it become the prelude, and later calls change nothing.
    if (first_pose_step < 0) first_pose_step = i;
  }

  // Follows the literal with the real pen, then the figure string with a copy, so that the place
  // and scale before the string's own moves can still be recorded.
  bool figure_part(shape_name n, const char* literal, int i) {
    const text_effect e = follow(literal, pen);
    if (!e.known || e.moves) return fail("a figure drawn with moves of its own");
    const char* text = figure_string(n);
    pen_state inside = pen;
    const text_effect own = follow(text, inside);
    // A string that makes no move leaves first_colour at -1 and is refused here too.
    if (own.first_colour != 3) return fail("a figure drawn in the background colour");
    studio_figure_part part{n, pen.x, pen.y, own.leading_scale ? own.leading_scale : pen.scale,
                            pen.placed && !own.jumps};
    if (!part.placed && !own.jumps)
      return fail(std::string(shape_name_text(n)) + " drawn where the pen happens to be");
    // A part that finds its own place gets 0, 0, so that two drawings of it compare equal wherever
    // the pen was before.
    if (!part.placed) part.x = part.y = 0;
    // Set before the early return below, since drawing a known part again moves the pen all the
    // same.
    pen = inside;
    // The figure drawn again as it stands: the studio draws it after each erase anyway.
    if (std::find(out.figure.begin(), out.figure.end(), part) != out.figure.end()) return true;
    // The sign has one figure list for all its poses, so a part that appears midway has nowhere to
    // be recorded.
    if (!hold_step.empty()) return fail("a figure part drawn after the first hold");
    out.figure.push_back(part);
    last_figure_step = i;
    return true;
  }

  // Turns a literal and its hand into one placed shape. "C3S12TA45BM100,80X" before HAND_A gives x
  // 100, y 80, turn 3 and scale 12, unless the hand's text opens with a scale of its own, which
  // then counts.
  bool hand_piece(const piece& p, int i) {
    const text_effect e = follow(p.literal, pen);
    const char* name = shape_name_text(p.shape);
    // The literal may set the pen and jump, but must leave it at a known place and, unless empty,
    // close with X.
    if (!e.known || e.moves || !pen.placed || (!e.ends_in_x && *p.literal))
      return fail(std::string(name) + " is drawn from a text the studio does not place by");
    // A jump in an unknown colour is refused as well, since -1 is not 0.
    if (pen.jump_colour != 0) return fail(std::string(name) + " is reached by a line drawn");
    pen_state inside = pen;
    const text_effect own = follow(hand_value(p.shape), inside);
    if (!own.known) return fail(std::string(name) + " holds commands the studio cannot follow");
    if (pen.angle % turn_step)
      return fail(std::string(name) + " is turned by " + std::to_string(pen.angle) + " degrees");
    studio_placed at{name,
                     pen.x,
                     pen.y,
                     pen.angle / turn_step,
                     own.leading_scale ? own.leading_scale : pen.scale,
                     false};
    // An erase must match the standing hand in name, place, turn and scale; one that differs in a
    // single value takes nothing away.
    const auto same = std::find(shown.begin(), shown.end(), at);
    if (pen.colour == 3) {
      // Showing a hand begins the poses; an erase does not, so erases before the first hand stay
      // in the prelude.
      pose_starts(i);
      shown.push_back(at);
    } else if (pen.colour == 0) {
      // An erase where the hand does not stand shows nothing: the studio leaves it out.
      if (same != shown.end()) shown.erase(same);
    } else {
      return fail(std::string(name) + " is drawn in colour " + std::to_string(pen.colour));
    }
    // The hand's own moves leave the place unknown, so a second hand after it needs an M of its
    // own.
    pen = inside;
    return true;
  }

  bool draw_step(const step& s, int i) {
    for (const piece& p : pieces_of(s.text)) {
      if (p.shape == shape_name_count) {
        const text_effect e = follow(p.literal, pen);
        // Text without a shape may change colour, scale or angle and may jump with the pen up, but
        // must not leave a mark or wait for a shape.
        if (!e.known || e.moves || e.ends_in_x || (e.jumps && pen.jump_colour != 0))
          return fail("a text that draws by itself: " + std::string(p.literal));
      } else if (placeable(p.shape)) {
        if (!hand_piece(p, i)) return false;
      } else if (p.shape == CIRCLE_SHAPE) {
        return fail("the circle's shape is drawn");
      } else if (!figure_part(p.shape, p.literal, i)) {
        return false;
      }
    }
    return true;
  }

  // The lesson's head drawing is followed as figure parts; its texts without a shape matter just
  // for how they leave the pen.
  bool head_step(int i) {
    for (const std::vector<text_part>& parts : lesson.draw_head.texts)
      for (const piece& p : pieces_of(parts)) {
        if (p.shape == shape_name_count) {
          follow(p.literal, pen);
        } else if (!figure_part(p.shape, p.literal, i)) {
          return false;
        }
      }
    return true;
  }

  void hold(double seconds, std::string circle = {}) {
    // `shown` is copied, not moved, because the hands go on standing after the hold until a step
    // erases them.
    studio_pose pose{shown, seconds, std::move(circle), 10, std::move(pending_sets)};
    // A moved-from vector has no promised contents, so it is emptied before the next `set` adds to
    // it.
    pending_sets.clear();
    out.poses.push_back(std::move(pose));
  }

  bool read() {
    const int count = static_cast<int>(script.steps.size());
    // What stands before each step, for the repeats.
    std::vector<std::vector<studio_placed>> standing(script.steps.size() + 1);
    for (int i = 0; i < count; ++i) {
      const step& s = script.steps[static_cast<std::size_t>(i)];
      // Taken before the step runs, so a repeat can compare what stood when its first step began
      // with what stands at its end.
      standing[static_cast<std::size_t>(i)] = shown;
      switch (s.what) {
        case action::head:
          if (!head_step(i)) return false;
          break;
        case action::draw:
          if (!draw_step(s, i)) return false;
          break;
        case action::pause:
          pose_starts(i);
          hold(s.seconds);
          hold_step.push_back(i);
          break;
        case action::set:
          pose_starts(i);
          for (shape_name n : s.shapes) pending_sets.emplace_back(shape_name_text(n));
          break;
        case action::circle: {
          pose_starts(i);
          if (s.shapes.size() != 1 || !placeable(s.shapes[0]))
            return fail("a circle of a shape that is not a hand");
          pen_state inside = pen;
          // Followed with a copy of the pen to learn the hand's own scale while the real pen still
          // shows how the circle finds it.
          const text_effect own = follow(hand_value(s.shapes[0]), inside);
          if (pen.angle % turn_step) return fail("a circle of a turned hand");
          // The hold is 0 because a circle lasts as long as its own movement does.
          hold(0, shape_name_text(s.shapes[0]));
          pen = inside;  // the circle ends drawing the shape once more in colour 0
          pen.colour = 0, pen.placed = false;
          out.poses.back().circle_scale = own.leading_scale ? own.leading_scale : pen.scale;
          hold_step.push_back(i);
          break;
        }
        case action::repeat: {
          pose_starts(i);
          // Step numbers count from 1 and indexes from 0. With holds at steps 3 and 6, a repeat of
          // steps 2 to 7 gives a = 1 and b = 6, finds `hold_step` {2, 5} inside, and so repeats
          // poses 0 to 1.
          const int a = s.first - 1, b = s.last - 1;
          int first = -1, last = -1;
          for (std::size_t k = 0; k < hold_step.size(); ++k)
            if (hold_step[k] >= a && hold_step[k] <= b) {
              if (first < 0) first = static_cast<int>(k);
              last = static_cast<int>(k);
            }
          if (first < 0) return fail("a repeat of steps that hold nothing");
          // Also turns away a first step of 0: a is then -1 and last_figure_step is never lower,
          // so a negative index does not reach `standing` below.
          if (a <= last_figure_step) return fail("a repeat that draws the figure again");
          // Poses list what stands at each hold; if a later pass began with other hands, its holds
          // would differ from those recorded.
          if (standing[static_cast<std::size_t>(a)] != shown)
            return fail("a repeat that does not leave the hands as it found them");
          out.repeats.push_back({first, last, s.passes});
          break;
        }
      }
    }
    // A `set` belongs to the pose after it, and here none follows.
    if (!pending_sets.empty()) return fail("a set after the last hold");
    if (out.poses.empty()) return fail("no hold");
    // At least one hold exists by now, and it has set first_pose_step, so the bound is a real step
    // index.
    for (int i = 0; i < first_pose_step; ++i)
      out.prelude.push_back(out.kept[static_cast<std::size_t>(i)]);
    return true;
  }
};

// ---- The sign -----------------------------------------------------------------------------

studio_sign studio_sign::new_sign(std::string word) {
  studio_sign s;
  s.word = std::move(word);
  // The torso is marked as not placed: its coordinates are unused, since its own text moves the
  // pen.
  s.figure = {{HEAD, 185, 100, 16, true}, {TORSO, 0, 0, 18, false}};
  // Makes a new sign count as unchanged. Its steps are still built from its poses, because `kept`
  // is empty.
  s.read_figure_ = s.figure;
  return s;
}

// The pointer goes into `hands`, so adding a hand may leave it dangling.
studio_hand* studio_sign::hand(std::string_view name) {
  for (studio_hand& h : hands)
    if (h.name == name) return &h;
  return nullptr;
}

const studio_hand* studio_sign::hand(std::string_view name) const {
  return const_cast<studio_sign*>(this)->hand(name);
}

// Fills gaps first: with HAND_A and HAND_C in use, the new hand is HAND_B. The text is stored as
// given, without the tidying edit_hand does.
std::string studio_sign::add_hand(const std::string& text) {
  for (int n = HAND_A; n <= HAND_L; ++n) {
    const std::string name = shape_name_text(static_cast<shape_name>(n));
    if (hand(name)) continue;
    hands.push_back({name, {}, text, true});
    return name;
  }
  return {};
}

void studio_sign::edit_hand(std::string_view name, const std::string& text) {
  studio_hand* h = hand(name);
  if (!h) return;
  // The studio's tidy form: capitals, no blanks.
  h->text.clear();
  for (const char c : text)
    if (c != ' ') h->text += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // From now on `text` counts and `written` is ignored. Editing a hand does not make the sign
  // changed, so steps read from a file are still written back, with the new text in the shape
  // table.
  h->edited = true;
}

std::string studio_sign::hand_text(std::string_view name) const {
  return hand_text(name, 0);
}

// Resolves joins as hand_value does in the reading, but from the studio's hands, so an edited hand
// also shows in the hands that join it.
std::string studio_sign::hand_text(std::string_view name, int depth) const {
  if (const auto n = shape_called(name); n && is_letter(*n)) return figure_string(*n);
  const studio_hand* h = hand(name);
  if (!h || depth > HAND_L - HAND_A) return {};
  if (h->edited) return h->text;
  std::string text;
  for (const text_part& p : h->written) {
    text += p.literal ? std::string(p.literal) : hand_text(shape_name_text(p.shape), depth + 1);
    if (text.size() > static_cast<std::size_t>(lesson_file_limits::most_drawing)) break;
  }
  return text;
}

int studio_sign::add_pose(double hold) {
  studio_pose pose;
  // The shapes alone carry over; a circle or sets of the pose before are not repeated.
  if (!poses.empty()) pose.shapes = poses.back().shapes;
  pose.hold = hold;
  poses.push_back(std::move(pose));
  return static_cast<int>(poses.size()) - 1;
}

studio_placed& studio_sign::place(int k, const std::string& shape, int x, int y) {
  // at() throws std::out_of_range for a pose that does not exist; a negative k becomes a huge
  // index and throws too.
  std::vector<studio_placed>& shapes = poses.at(static_cast<std::size_t>(k)).shapes;
  studio_placed p{shape, x, y};
  if (!shapes.empty()) p.scale = shapes.back().scale;
  shapes.push_back(p);
  // The reference lasts until this pose's shapes or the list of poses grow.
  return shapes.back();
}

void studio_sign::repeat_poses(int first, int last, int passes) {
  // Nothing is checked here: studio_script passes over a range that is negative, reversed or ends
  // past the last pose, and limits the passes to 1 to 10.
  repeats.push_back({first, last, passes});
}

bool studio_sign::unchanged() const {
  // A sign that did not open as poses counts as unchanged whatever is added to it, so its kept
  // steps are the ones written. Hands are not compared.
  return !as_poses ||
         (!rewritten && poses == read_poses_ && repeats == read_repeats_ && figure == read_figure_);
}

namespace {

// Sets colour, scale, angle and place every time, so nothing carries over from the piece before.
// Colour 3, scale 12 and turn 3 at 100, 80 give "C3S12TA45BM100,80X", whose X runs the shape part
// that must come next.
std::string placed_text(const studio_placed& p, int colour) {
  return "C" + std::to_string(colour) + "S" + std::to_string(std::clamp(p.scale, 1, 255)) + "TA" +
         std::to_string(p.turn * turn_step) + "BM" + std::to_string(p.x) + "," +
         std::to_string(p.y) + "X";
}

// Where a figure string's own text takes the pen first.
std::pair<int, int> anchor_of(shape_name n) {
  pen_state pen;
  const text_effect e = follow(figure_string(n), pen);
  return {e.x, e.y};
}

}  // namespace

sign_script studio_script(const studio_sign& sign,
                          const std::function<const char*(std::string)>& keep) {
  // Each literal put into the script goes through `keep`, so the script does not depend on the
  // sign's own texts living on.
  sign_script out{keep(sign.word), {}, {}};
  for (const std::string& a : sign.also) out.also.push_back(keep(a));
  for (const studio_hand& h : sign.hands) {
    const auto n = shape_called(h.name);
    if (!n) continue;
    shape_entry e{*n, {}};
    if (h.edited)
      e.value.emplace_back(keep(h.text));
    else
      for (const text_part& p : h.written)
        e.value.push_back(p.literal ? text_part(keep(p.literal)) : text_part(p.shape));
    out.shapes.push_back(std::move(e));
  }
  if (sign.unchanged() && !sign.kept.empty()) {
    for (const step& st : sign.kept) {
      step copy = st;
      for (text_part& p : copy.text)
        if (p.literal) p.literal = keep(p.literal);
      out.steps.push_back(std::move(copy));
    }
    return out;
  }

  // A mirrored hand is a hand of its own, at the next free name.
  std::vector<std::pair<std::string, shape_name>> mirrors;
  // Looks at the script's table, not the sign's hands, so names already given to mirrors and
  // copies are taken as well.
  auto free_name = [&]() -> std::optional<shape_name> {
    for (int n = HAND_A; n <= HAND_L; ++n)
      if (std::none_of(out.shapes.begin(), out.shapes.end(),
                       [&](const shape_entry& e) { return e.name == n; }))
        return static_cast<shape_name>(n);
    return std::nullopt;
  };
  // Mirrors are made before any step is written, one per shape name however many poses use it,
  // from the text with its joins resolved.
  for (const studio_pose& pose : sign.poses)
    for (const studio_placed& p : pose.shapes) {
      if (!p.mirror || std::any_of(mirrors.begin(), mirrors.end(),
                                   [&](const auto& m) { return m.first == p.shape; }))
        continue;
      const auto name = free_name();
      if (!name) continue;  // twelve hands in use: it stands unmirrored
      out.shapes.push_back({*name, {keep(mirrored_hand_text(sign.hand_text(p.shape)))}});
      mirrors.emplace_back(p.shape, *name);
    }
  auto shape_for = [&](const studio_placed& p) {
    if (p.mirror)
      for (const auto& [hand, mirror] : mirrors)
        if (hand == p.shape) return mirror;
    // Reached by unmirrored shapes and by those that found no free name; a name that is not a
    // shape's falls back to HAND_A.
    return shape_called(p.shape).value_or(HAND_A);
  };
  // A circle moves a hand of the sign's own: a letter's hand going round is copied into one.
  std::vector<std::pair<std::string, shape_name>> copies;
  // nullopt means that there is no circle to write, or no free name for a letter's copy; the pose
  // is then written as a plain pause.
  auto circled = [&](const std::string& name) -> std::optional<shape_name> {
    const auto n = shape_called(name);
    if (!n || !is_letter(*n)) return n;
    for (const auto& [letter, copy] : copies)
      if (letter == name) return copy;
    const auto copy = free_name();
    if (!copy) return std::nullopt;
    out.shapes.push_back({*copy, {keep(figure_string(*n))}});
    copies.emplace_back(name, *copy);
    return copy;
  };

  std::vector<step>& steps = out.steps;
  steps = sign.prelude;
  for (step& st : steps)
    for (text_part& p : st.text)
      if (p.literal) p.literal = keep(p.literal);
  auto figure_draw = [&] {
    std::vector<text_part> parts;
    for (const studio_figure_part& f : sign.figure) {
      int x = f.x, y = f.y;
      // Sends the pen to the place the string's own text jumps to, because f.x and f.y hold
      // nothing useful for such a part.
      if (!f.placed) std::tie(x, y) = anchor_of(f.shape);
      parts.emplace_back(keep("C3S" + std::to_string(f.scale) + "TA0BM" + std::to_string(x) + "," +
                              std::to_string(y) + "X"));
      parts.emplace_back(f.shape);
    }
    if (!parts.empty()) steps.push_back(step{action::draw, std::move(parts)});
  };
  // Showing and erasing share this code and differ in colour alone, so an erase retraces the same
  // lines from the same places.
  auto shapes_draw = [&](const studio_pose& pose, int colour) {
    std::vector<text_part> parts;
    for (const studio_placed& p : pose.shapes) {
      parts.emplace_back(keep(placed_text(p, colour)));
      parts.emplace_back(shape_for(p));
    }
    if (!parts.empty()) steps.push_back(step{action::draw, std::move(parts)});
  };

  // Comes before the first pose's step number is taken, so a repeat from pose 0 does not go back
  // over this drawing.
  figure_draw();
  std::vector<int> pose_first(sign.poses.size());
  for (std::size_t k = 0; k < sign.poses.size(); ++k) {
    const studio_pose& pose = sign.poses[k];
    // The number, from 1, of the step about to be added; taken before the `set` step so that a
    // repeat assigns the hands again.
    pose_first[k] = static_cast<int>(steps.size()) + 1;
    if (!pose.sets.empty()) {
      step st{action::set};
      for (const std::string& n : pose.sets)
        if (const auto name = shape_called(n)) st.shapes.push_back(*name);
      steps.push_back(std::move(st));
    }
    shapes_draw(pose, 3);
    if (const auto moved = circled(pose.circle)) {
      // The shapes just drawn may have left another scale or angle, so both are set for the moving
      // hand.
      steps.push_back(step{action::draw, {keep("S" + std::to_string(pose.circle_scale) + "TA0")}});
      steps.push_back(step{action::circle, {}, 0, 0, 0, 0, {*moved}});
    } else {
      steps.push_back(step{action::pause, {}, pose.hold});
    }
    shapes_draw(pose, 0);
    // Erasing cuts through figure lines that a hand crossed. The redraw comes before the repeats
    // below, so it is part of each pass.
    if (!pose.shapes.empty() || !pose.circle.empty()) figure_draw();
    // The repeats that end here, the inner (shorter) first.
    std::vector<studio_repeat> ending;
    for (const studio_repeat& r : sign.repeats)
      if (r.last == static_cast<int>(k) && r.first >= 0 && r.first <= r.last) ending.push_back(r);
    // With repeats of pose 1 and of poses 0 to 1, and no prelude or sets, pose 0 fills steps 2 to
    // 5 and pose 1 steps 6 to 9. The inner repeat covers 6 to 9 and becomes step 10; the outer
    // covers 2 to 10 and so runs the inner in each pass.
    std::stable_sort(
        ending.begin(), ending.end(),
        [](const studio_repeat& a, const studio_repeat& b) { return a.first > b.first; });
    for (const studio_repeat& r : ending)
      steps.push_back(step{action::repeat,
                           {},
                           0,
                           pose_first[static_cast<std::size_t>(r.first)],
                           static_cast<int>(steps.size()),
                           std::clamp(r.passes, 1, 10)});
  }
  return out;
}

std::vector<std::string> studio_sign::step_texts() const {
  // A forward_list never moves its strings, so pointers to earlier texts stay good as more are
  // added. The list must outlive the loop that reads the steps.
  std::forward_list<std::string> texts;
  const sign_script script = studio_script(
      *this, [&](std::string t) { return texts.emplace_front(std::move(t)).c_str(); });
  std::vector<std::string> out;
  for (const step& st : script.steps) out.push_back(lesson_step_text(st));
  return out;
}

// ---- The lesson ---------------------------------------------------------------------------

const char* studio_lesson::keep(std::string text) const {
  // The pointer stays good as more texts are added, since list nodes do not move; in a vector,
  // short strings would move with their characters.
  return texts_->emplace_front(std::move(text)).c_str();
}

studio_lesson studio_lesson::from(const lesson_description& l) {
  studio_lesson out;
  auto keep = [&](const char* t) { return out.keep(t ? t : ""); };
  out.name = l.name ? l.name : "";
  out.hint_line = l.hint_line ? l.hint_line : "";
  out.return_program = l.return_program ? l.return_program : "";
  out.retry_pause = l.retry_pause;
  out.practice_only = l.practice_only;
  out.draw_head = l.draw_head;
  for (auto& texts : out.draw_head.texts)
    for (text_part& p : texts)
      if (p.literal) p.literal = keep(p.literal);
  out.circle = l.circle;
  if (l.title) out.title = l.title;
  if (l.teaches) out.teaches = l.teaches;
  for (const char* m : l.menu_lines) out.menu_lines.emplace_back(m ? m : "");
  out.annex_place = l.annex_place;
  for (const legend_line& line : l.legend_lines)
    out.legend.push_back({line.row, line.column, line.text ? line.text : ""});
  for (const sign_script& script : l.signs) {
    // Remembers the words in order, so that description() can tell whether the legend read still
    // fits.
    out.legend_words_.emplace_back(script.word ? script.word : "");
    studio_sign s;
    // These texts go into the sign's own list, not the lesson's, so the pointers still hold once
    // the sign is moved into `signs` or copied elsewhere.
    auto keep_here = [&s](const char* t) { return s.texts_->emplace_front(t ? t : "").c_str(); };
    s.word = script.word ? script.word : "";
    for (const char* a : script.also) s.also.emplace_back(a ? a : "");
    for (const shape_entry& e : script.shapes) {
      studio_hand h{shape_name_text(e.name), {}, {}, false};
      for (const text_part& p : e.value)
        h.written.push_back(p.literal ? text_part(keep_here(p.literal)) : text_part(p.shape));
      s.hands.push_back(std::move(h));
    }
    for (const step& st : script.steps) {
      step copy = st;
      for (text_part& p : copy.text)
        if (p.literal) p.literal = keep_here(p.literal);
      s.kept.push_back(std::move(copy));
    }
    // Must follow the copying of the steps, as the reading takes its prelude from `kept`.
    studio_reading r{l, script, s};
    if (!r.read()) {
      // Drops what was read before the failure. `kept` and `why` stay, and as_poses is already
      // false.
      s.poses.clear();
      s.repeats.clear();
      s.figure.clear();
      s.prelude.clear();
    }
    // Taken last, so that unchanged() compares against what the reading left, including the
    // emptied lists of a sign that failed.
    s.read_poses_ = s.poses;
    s.read_repeats_ = s.repeats;
    s.read_figure_ = s.figure;
    out.signs.push_back(std::move(s));
  }
  return out;
}

std::optional<studio_lesson> studio_lesson::read(std::string_view file_text,
                                                 std::vector<lesson_fault>* faults) {
  const auto reading = read_lesson_file(file_text);
  // Assigned even when there are no faults, so a list used before does not keep old entries.
  if (faults) *faults = reading->faults;
  if (!reading->faults.empty()) return std::nullopt;
  // The result keeps its own copies of the texts and does not need `reading` afterwards.
  return from(reading->lesson);
}

const lesson_description& studio_lesson::description() const {
  // Replaces the list behind the last description, whose pointers end here unless a copy of this
  // lesson still shares that list.
  built_texts_ = std::make_shared<std::forward_list<std::string>>();
  auto keep = [this](std::string t) { return built_texts_->emplace_front(std::move(t)).c_str(); };
  std::vector<std::string> words;
  for (const studio_sign& s : signs) words.push_back(s.word);
  lesson_description& l = built_;
  l.name = keep(name);
  l.word_count = static_cast<int>(signs.size());
  l.words = keep(word_list_text(words));
  l.legend_lines.clear();
  // The legend read is kept while the words are the same in the same order; adding, renaming or
  // moving a sign makes a new one.
  for (const legend_text& line : words == legend_words_ ? legend : legend_of_words(words))
    l.legend_lines.push_back({line.row, line.column, keep(line.text)});
  l.hint_line = keep(hint_line);
  l.signs.clear();
  for (const studio_sign& s : signs) l.signs.push_back(studio_script(s, keep));
  l.return_program = keep(return_program);
  l.retry_pause = retry_pause;
  l.practice_only = practice_only;
  l.draw_head = draw_head;
  l.circle = circle;
  l.title = title ? keep(*title) : nullptr;
  l.teaches = teaches ? keep(*teaches) : nullptr;
  l.menu_lines.clear();
  for (const std::string& m : menu_lines) l.menu_lines.push_back(keep(m));
  l.annex_place = annex_place;
  return l;
}

std::string studio_lesson::file_text() const {
  // Builds a description on the way, so a reference from an earlier description() call now shows
  // the new build.
  return lesson_file_text(description());
}

std::vector<screen> sign_holds(services& rt, const lesson_description& lesson, int k) {
  std::vector<screen> out;
  // Borrows the hold callback to collect screens and hands the caller's back at the end; until
  // then the caller's own does not run.
  auto before = std::move(rt.on_hold);
  rt.on_hold = [&](const screen& s) { out.push_back(s); };
  lesson_engine engine(rt, lesson);
  set_up_lesson_screen(rt);
  rt.clear_screen();
  engine.show_legend();
  // The same scale the reading assumes at the start of a sign, so texts that set none are drawn at
  // the size the poses record.
  rt.draw_macro({"S14"});
  engine.run_sign(k);
  rt.on_hold = std::move(before);
  return out;
}

// ---- Drawing a new hand -------------------------------------------------------------------

hand_drawing::stroke hand_drawing::add(double dx, double dy, bool drawn) {
  // Screen y grows downwards; the eight ways from up, clockwise.
  const double degrees = std::atan2(dx, -dy) * 180 / std::numbers::pi;
  // Up is 0 degrees and right is 90. Left comes out as -90, which rounds to -2 and wraps to 6, the
  // place of `left` in the enum.
  const int way = (static_cast<int>(std::lround(degrees / 45)) % 8 + 8) % 8;
  const double unit = scale_ / 4.0;
  // One diagonal count moves by a unit on both axes, so the longer axis gives the count. At scale
  // 10 a unit is 2.5 pixels: (10, -9) becomes up_right with count 4.
  const double along = std::max(std::abs(dx), std::abs(dy));
  const stroke s{static_cast<direction>(way),
                 std::max(1, static_cast<int>(std::lround(along / unit))), drawn};
  add(s);
  return s;
}

void hand_drawing::add(stroke s) {
  strokes_.push_back(s);
  // A new stroke ends the chance to redo; otherwise old strokes could come back after one they
  // never followed.
  undone_.clear();
}

bool hand_drawing::undo() {
  if (strokes_.empty()) return false;
  // The stroke moves from one list to the other, so redo brings strokes back in the order they
  // were first drawn.
  undone_.push_back(strokes_.back());
  strokes_.pop_back();
  return true;
}

bool hand_drawing::redo() {
  if (undone_.empty()) return false;
  strokes_.push_back(undone_.back());
  undone_.pop_back();
  return true;
}

void hand_drawing::clear() {
  // Both lists go, so clearing cannot be undone.
  strokes_.clear();
  undone_.clear();
}

std::string hand_drawing::text() const {
  // Indexed by `direction`, so the letters must stand in the enum's order, from up clockwise.
  static constexpr char letters[] = "UERFDGLH";
  std::string out;
  for (const stroke& s : strokes_) {
    if (!s.drawn) out += 'B';
    out += letters[s.way];
    out += std::to_string(s.count);
  }
  return out;
}

// Swaps letters one by one and turns the angles round: "U3E2BR4TA45" becomes "U3H2BL4TA-45".
// Characters with no counterpart are copied as they are.
std::string mirrored_hand_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const bool small = c != u;
    char m = c;
    switch (u) {
      case 'L':
        m = 'R';
        break;
      case 'R':
        m = 'L';
        break;
      case 'E':
        m = 'H';
        break;
      case 'H':
        m = 'E';
        break;
      case 'F':
        m = 'G';
        break;
      case 'G':
        m = 'F';
        break;
      case 'T':
        // TA n turns the other way: TA-n.
        if (i + 1 < text.size() && (text[i + 1] == 'A' || text[i + 1] == 'a')) {
          out += c;
          out += text[++i];
          std::size_t j = i + 1;
          while (j < text.size() && text[j] == ' ') out += text[j++];
          // An existing minus is dropped, so TA-30 gives TA30; without one a minus is added, in
          // place of a plus if there is one.
          if (j < text.size() && text[j] == '-') {
            ++j;
          } else {
            if (j < text.size() && text[j] == '+') ++j;
            out += '-';
          }
          // Leaves the loop's own step to land on the first digit, which is then copied like any
          // other character.
          i = j - 1;
          continue;
        }
        break;
      default:
        break;
    }
    // Swapped letters come out as capitals, so a small one is brought back to small; others are
    // still as they came.
    out += small && m != c ? static_cast<char>(m + 32) : m;
  }
  return out;
}

}  // namespace kolvari
