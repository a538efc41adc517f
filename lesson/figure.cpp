/*
 * Turns sign scripts into draw macros, and checks scripts for mistakes. script_player::run fills a
 * table of shape texts, first the fixed figure parts and letter hands, then the sign's own rows,
 * and walks the steps, which read that table to build what they draw. The table outlives a run,
 * and a shape built from others takes their texts as they stand at that moment, so the order of
 * assignments matters. script_problems goes through a sign in the same order without drawing and
 * returns its findings as messages.
 */
#include "lesson/figure.h"

#include <cmath>
#include <iterator>
#include <string_view>

#include "alphabet/letters.h"

namespace kolvari {

namespace {

// Indexed by shape_name, so the order must follow that enumeration. The assertion below checks the
// count alone: two names swapped would still compile.
constexpr const char* shape_names[] = {
    "HEAD",     "TORSO",    "HEAD_ANGRY", "HEAD_SAD", "TORSO_HIGH",   "TORSO_MID", "HAND_A",
    "HAND_B",   "HAND_C",   "HAND_D",     "HAND_E",   "HAND_F",       "HAND_G",    "HAND_H",
    "HAND_I",   "HAND_J",   "HAND_K",     "HAND_L",   "CIRCLE_SHAPE", "LETTER_A",  "LETTER_B",
    "LETTER_C", "LETTER_D", "LETTER_E",   "LETTER_F", "LETTER_G",     "LETTER_H",  "LETTER_I",
    "LETTER_J", "LETTER_K", "LETTER_L",   "LETTER_M", "LETTER_N",     "LETTER_O",  "LETTER_P",
    "LETTER_Q", "LETTER_R", "LETTER_S",   "LETTER_T", "LETTER_U",     "LETTER_V",  "LETTER_W",
    "LETTER_X", "LETTER_Y", "LETTER_Z"};
static_assert(std::size(shape_names) == shape_name_count);

// For messages: a value outside the table still gets a readable text, where shape_name_text gives
// nullptr.
std::string name_of(shape_name n) {
  return n < shape_name_count ? shape_names[n] : "shape " + std::to_string(int{n});
}

// Tells rows that wait for a set step from rows assigned at the start. run and script_problems
// both ask this, so that they agree on when a shape gets its text.
bool named_by_set_step(const sign_script& sign, shape_name n) {
  for (const step& s : sign.steps)
    if (s.what == action::set)
      for (shape_name named : s.shapes)
        if (named == n) return true;
  return false;
}

// Trailing spaces are skipped: "C3X " passes, "C3" does not, and neither does a text that is empty
// or all spaces.
bool ends_in_x(const char* literal) {
  const std::string_view text(literal);
  const auto last = text.find_last_not_of(' ');
  return last != std::string_view::npos && (text[last] == 'X' || text[last] == 'x');
}

// A letter's hand as one text, its finger part and palm part joined as the letters draw it.
const char* letter_hand(int k) {
  // Built once, on the first call, and kept for the rest of the program, because the pointers
  // returned below point into these strings. k runs from 1 to letter_count and is not checked.
  static const auto hands = [] {
    std::array<std::string, letter_count> out;
    for (int i = 1; i <= letter_count; ++i)
      out[static_cast<std::size_t>(i - 1)] = letter_shape(i).joined();
    return out;
  }();
  return hands[static_cast<std::size_t>(k - 1)].c_str();
}

}  // namespace

const char* shape_name_text(shape_name name) {
  return name < shape_name_count ? shape_names[name] : nullptr;
}

// The fixed text of a shape, or nullptr for one that gets its text from a sign's table. Callers
// that put the result in a string must keep to names that have a text.
const char* figure_string(shape_name name) {
  switch (name) {
    case HEAD:
      return figure_text::HEAD;
    case TORSO:
      return figure_text::TORSO;
    case HEAD_ANGRY:
      return figure_text::HEAD_ANGRY;
    case HEAD_SAD:
      return figure_text::HEAD_SAD;
    case TORSO_HIGH:
      return figure_text::TORSO_HIGH;
    case TORSO_MID:
      return figure_text::TORSO_MID;
    default:
      if (name >= LETTER_A && name <= LETTER_Z) return letter_hand(name - LETTER_A + 1);
      return nullptr;
  }
}

void draw_head(services& rt, const head_form& form, std::string& head_string) {
  if (form.texts.empty()) return;
  // The caller's string is set back to the plain head before drawing. In run that string is
  // shape[HEAD], so a head step also undoes what a set step gave it.
  head_string = figure_text::HEAD;
  for (const std::vector<text_part>& parts : form.texts) {
    std::vector<macro_piece> pieces;
    for (const text_part& p : parts)
      if (p.literal)
        pieces.emplace_back(p.literal);
      else
        pieces.emplace_back(head_string);
    rt.draw_macro(macro_text(std::move(pieces)));
  }
}

// Moves a shape round a circle centred on 150,140, drawing it in colour 3 at each point and again
// in colour 0 to take it away. With radius 20 and step 10 the lower half visits x 170, 160, 150,
// 140, 130 and the upper half goes back from 130 to 170, ten frames in all.
void circle_path(services& rt, const circle_parameters& circle, const std::string& shape) {
  if (circle.step <= 0 || circle.radius < 0) return;  // a path that would never end
  const auto r = static_cast<float>(circle.radius);
  const auto d = static_cast<float>(circle.step);
  // The screen coordinates of the point, read through the numeric references of the texts.
  float point_x = 0, point_y = 0;
  // Reads point_x and point_y, so both must be set before each call. The hold between the two
  // drawings is how long the shape stays in view.
  auto frame = [&] {
    if (circle.three_texts) {
      rt.draw_macro({"C0M=", point_x, ",=", point_y});
      rt.draw_macro({"C3"});
      rt.draw_macro({"X", shape});
    } else {
      rt.draw_macro({"C0M=", point_x, ",=", point_y, "C3X", shape});
    }
    if (circle.hold > 0) rt.hold_seconds(circle.hold);
    if (circle.three_texts) {
      rt.draw_macro({"C0M=", point_x, ",=", point_y});
      rt.draw_macro({"X", shape});
    } else {
      rt.draw_macro({"C0M=", point_x, ",=", point_y, "X", shape});
    }
  };
  // The lower half from right to left, then the upper half from left to right: the leftmost
  // point is shown twice in a row.
  for (float x = r; x >= -r; x -= d) {
    // The loop bounds keep x within -r to r, so the root is never taken of a negative number.
    // Screen rows grow downwards, which makes 140 + h the lower half.
    const float h = std::sqrt(r * r - x * x);
    point_x = 150 + x;
    point_y = 140 + h;
    frame();
  }
  for (float x = -r; x <= r; x += d) {
    const float h = std::sqrt(r * r - x * x);
    point_x = 150 + x;
    point_y = 140 - h;
    frame();
  }
  // Brings the shape back to the centre. Neither text names a colour, so colour 0 from the last
  // frame still holds unless the shape's own text sets another.
  if (circle.three_texts)
    rt.draw_macro({"M150,140  X", shape});
  else
    rt.draw_macro({"M150,140X", shape});
}

// Joins the parts into a new string before storing it, so a row may build on its own earlier text.
// Shapes are copied in as they are now: changing HAND_A later does not alter a HAND_B made from
// it.
void script_player::assign(const shape_entry& entry) {
  std::string value;
  for (const text_part& p : entry.value) {
    if (p.literal)
      value += p.literal;
    else if (p.shape < shape_name_count)
      value += shape[p.shape];
  }
  shape[entry.name] = std::move(value);
}

// A shape with no text yet adds an empty piece, and a part that is neither text nor shape is
// dropped; script_problems is where both are reported.
macro_text script_player::text_of(const std::vector<text_part>& parts) const {
  std::vector<macro_piece> pieces;
  pieces.reserve(parts.size());
  for (const text_part& p : parts) {
    if (p.literal)
      pieces.emplace_back(p.literal);
    else if (p.shape < shape_name_count)
      pieces.emplace_back(shape[p.shape]);
  }
  return macro_text(std::move(pieces));
}

void script_player::run(const sign_script& sign) {
  // Done on each run, because the sign before may have given these names other texts. The range
  // stops before HAND_A, where figure_string starts to return nullptr, which a string cannot be
  // assigned from. Hand shapes keep the last sign's text until a row replaces it.
  for (int n = HEAD; n < HAND_A; ++n) shape[n] = figure_string(static_cast<shape_name>(n));
  // No step can give a letter's hand a text of its own: given once, it stays.
  if (shape[LETTER_A].empty())
    for (int n = LETTER_A; n <= LETTER_Z; ++n) shape[n] = figure_string(static_cast<shape_name>(n));
  // Rows are assigned in table order, so a row can use only what stands above it or has a fixed
  // text. Rows named by a set step wait for that step.
  for (const shape_entry& e : sign.shapes)
    if (!named_by_set_step(sign, e.name)) assign(e);

  walk_steps(sign.steps, [&](const step& s) {
    switch (s.what) {
      case action::draw:
        rt_.draw_macro(text_of(s.text));
        break;
      case action::head:
        draw_head(rt_, head_, shape[HEAD]);
        break;
      case action::pause:  // 1 s in CURTAIN1-3, as the engine's pause_one_second; else 2 s
        rt_.pause_seconds(s.seconds);
        break;
      case action::set:
        // Names are taken in the step's order, and each row reads the table as the names before it
        // left it.
        for (shape_name n : s.shapes)
          for (const shape_entry& e : sign.shapes)
            if (e.name == n) assign(e);
        break;
      // Nothing to draw: going over the earlier steps again is left to walk_steps.
      case action::repeat:
        break;
      case action::circle:
        if (s.shapes.empty() || s.shapes[0] >= shape_name_count) break;
        // The moving shape is copied into CIRCLE_SHAPE and stays there, so a later step can name
        // CIRCLE_SHAPE and get the same one.
        if (s.shapes[0] != CIRCLE_SHAPE) shape[CIRCLE_SHAPE] = shape[s.shapes[0]];
        circle_path(rt_, circle_, shape[CIRCLE_SHAPE]);
        break;
    }
    return true;
  });
}

// Returns an empty list when nothing is found. Unlike run, it starts without shapes left over from
// another sign, so a sign that works only after a certain other one is reported. Steps are checked
// once each, in the order written, and numbered from 1.
std::vector<std::string> script_problems(const sign_script& sign) {
  std::vector<std::string> out;
  const std::string word = sign.word ? sign.word : "(no word)";
  std::array<bool, shape_name_count> in_table{}, assigned{};
  for (int n = 0; n < shape_name_count; ++n)
    assigned[n] = figure_string(static_cast<shape_name>(n)) != nullptr;

  auto check_parts = [&](const std::vector<text_part>& parts, const std::string& where) {
    for (const text_part& p : parts) {
      if (p.literal) continue;
      if (p.shape >= shape_name_count)
        out.push_back(where + ": a part that is neither text nor shape");
      else if (!assigned[p.shape])
        out.push_back(where + ": " + name_of(p.shape) + " is not assigned yet");
    }
  };

  for (const shape_entry& e : sign.shapes) {
    if (e.name >= shape_name_count) {
      out.push_back(word + ": a shape table row without a shape name");
      continue;
    }
    // run would assign both rows, and the later one would win.
    if (in_table[e.name])
      out.push_back(word + ": " + name_of(e.name) + " is in the shape table twice");
    in_table[e.name] = true;
  }
  for (const shape_entry& e : sign.shapes) {
    if (e.name >= shape_name_count || named_by_set_step(sign, e.name)) continue;
    check_parts(e.value, word + ": " + name_of(e.name));
    // Marked only after its parts are checked, so a row that builds on itself, or on a row further
    // down, is reported.
    assigned[e.name] = true;
  }

  for (std::size_t i = 0; i < sign.steps.size(); ++i) {
    const step& s = sign.steps[i];
    const std::string where = word + " step " + std::to_string(i + 1);
    const int number = static_cast<int>(i + 1);
    switch (s.what) {
      case action::draw:
        if (s.text.empty()) out.push_back(where + ": an empty draw");
        check_parts(s.text, where);
        // A shape standing alone is a whole draw text and needs no X. Otherwise the text just
        // before it must end in one: "C3X" then HAND_A passes, "C3" then HAND_A is reported, and
        // so is the second of two shapes in a row.
        for (std::size_t j = 0; j < s.text.size(); ++j) {
          if (s.text[j].literal || s.text.size() == 1) continue;
          if (j == 0 || !s.text[j - 1].literal || !ends_in_x(s.text[j - 1].literal))
            out.push_back(where + ": " + name_of(s.text[j].shape) + " does not follow an X");
        }
        break;
      case action::head:
        break;
      case action::pause:
        if (!(s.seconds > 0)) out.push_back(where + ": a pause of no time");
        break;
      case action::set:
        if (s.shapes.empty()) out.push_back(where + ": a set step that sets nothing");
        for (shape_name n : s.shapes) {
          // The range test comes first, since it guards the index into in_table; the continue then
          // keeps a bad name away from assigned below.
          if (n >= shape_name_count || !in_table[n]) {
            out.push_back(where + ": " + name_of(n) + " is not in the shape table");
            continue;
          }
          for (const shape_entry& e : sign.shapes)
            if (e.name == n) check_parts(e.value, where + ": " + name_of(n));
          assigned[n] = true;
        }
        break;
      case action::repeat:
        // Steps count from 1 and the repeat must come after its run: as step 5 it may cover 2 to
        // 4, but not 2 to 5, which would take in itself.
        if (s.first < 1 || s.first > s.last || s.last >= number)
          out.push_back(where + ": the repeat does not close a run of earlier steps");
        if (s.passes < 1) out.push_back(where + ": a repeat of no passes");
        break;
      case action::circle:
        // run moves the first shape and ignores the others, so a longer list is reported here.
        // Testing the size first also keeps shapes[0] from being read in an empty list.
        if (s.shapes.size() != 1)
          out.push_back(where + ": a circle moves exactly one shape");
        else
          check_parts({text_part(s.shapes[0])}, where);
        break;
    }
  }
  return out;
}

}  // namespace kolvari
