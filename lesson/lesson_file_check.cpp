// Checking a lesson file: names, seconds, the legend against the signs, draw texts and what
// each sign's steps run to.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "lesson/lesson_file_parts.h"
#include "runtime/draw_reader.h"
#include "runtime/key_script.h"

namespace kolvari::lesson_files {

// Checks the parts of a lesson file that the TOML syntax cannot vouch for, and tells each fault at
// the place of the character or node that caused it. Texts travel with a list of places, one for
// each character, so an index into a text is also an index into its places. The legend is compared
// with the words gathered from the signs, so it has to come after them. A sign is checked before
// it joins the lesson, and after the lesson's circle and head are known: first its steps as
// written, for missing values, then as run, for totals.
void reader::check_name(const toml::node& n, std::string_view name, const char* field) {
  const std::vector<where> pos = positions(n, name);
  if (name.empty() || name.size() > 16) {
    fault(at(n), std::string(field) + " must be 1 to 16 characters long, as in " + field +
                     " = \"SCENERY\"");
    return;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') continue;
    fault(pos[i], std::string(field) + " holds " + shown(name, i) +
                      "; a program's name is capital letters, digits, - and _, as in \"SCENERY\"");
    return;
  }
}

// Gives the number only when it is usable. An empty result means that the fault is already told,
// so a caller need not tell it again.
std::optional<double> reader::seconds(const toml::node& n, double most, const char* field) {
  std::optional<double> v;
  // TOML keeps 2 and 2.0 as different types, and both are taken here; a string or a boolean leaves
  // v empty.
  if (const auto* i = n.as_integer()) v = static_cast<double>(i->get());
  if (const auto* f = n.as_floating_point()) v = f->get();
  if (!v) {
    fault(at(n), std::string(field) + " must be a number of seconds, as in " + field + " = 2");
    return std::nullopt;
  }
  // Written as a negated "within range" because TOML allows nan: every comparison with nan is
  // false, so "v < 0 || v > most" would let it through.
  if (!(*v >= 0 && *v <= most)) {
    fault(at(n), std::string(field) + " must be from 0 to " + number_text_of(most) +
                     " seconds, not " + number_text_of(*v));
    return std::nullopt;
  }
  return v;
}

// A legend written as the built-in ones are, "N=WORD" entries joined by ":" (a ":" may end a
// line, blanks may stand inside a word), is what a learner answers a test by: each entry must
// name its sign's word, and every sign must have one. A legend of another form is the
// teacher's own, left as it is with a note.
void reader::check_legend() {
  const std::vector<legend_line>& lines = out_.lesson.legend_lines;
  // A lesson with no legend or no sign words has nothing to compare. The sizes must agree because
  // the loop below uses one index for both a line and its places.
  if (lines.empty() || lines.size() != legend_at_.size() || sign_words_.empty()) return;
  struct entry {
    int number;
    std::string word;
    where at;
  };
  std::vector<entry> entries;
  auto blank = [](char c) { return c == ' '; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    const std::vector<where>& pos = legend_at_[i];
    for (std::size_t start = 0; start < text.size();) {
      // Each pass takes one piece, up to the next ":" or the end of the line. In " 1=FLAT:2=DROP"
      // the first piece ends at 7; trimmed it runs from 1 to 7, its digits end at 2, where the "="
      // is, and its word starts at 3. The next piece starts at 8.
      std::size_t end = text.find(':', start);
      if (end == std::string_view::npos) end = text.size();
      std::size_t a = start, b = end;
      while (a < b && blank(text[a])) ++a;
      while (b > a && blank(text[b - 1])) --b;
      std::size_t digits = a;
      while (digits < b && text[digits] >= '0' && text[digits] <= '9') ++digits;
      std::size_t eq = digits;
      while (eq < b && blank(text[eq])) ++eq;
      std::size_t word = eq + 1;
      while (word < b && blank(text[word])) ++word;
      // Only a ":" at the end of a line may stand without an entry after it.
      const bool last_colon = end + 1 == text.size();
      // A piece needs one or two digits, "=" and a word that is not empty. A single piece of
      // another shape ends the whole check with a note, and the entries gathered so far are
      // dropped without a fault.
      if (digits == a || digits - a > 2 || eq >= b || text[eq] != '=' || word >= b) {
        out_.notes.push_back(
            {pos[a].line, pos[a].column,
             "the legend is not written as N=WORD entries joined by \":\", so it is not compared "
             "with the signs; a test is answered by the signs' numbers"});
        return;
      }
      int number = 0;
      // The result needs no check: the test above left one or two digits, which cannot fail to
      // parse or overflow an int.
      std::from_chars(text.data() + a, text.data() + digits, number);
      entries.push_back({number, std::string(text.substr(word, b - word)), pos[a]});
      // After a ":" that ends the line, start jumps to the end, or the empty rest would be taken
      // for a malformed entry. Without any ":" left, end + 1 lies past the end and the loop stops
      // too.
      start = last_colon ? text.size() : end + 1;
    }
  }
  const int n = static_cast<int>(sign_words_.size());
  // Case is ignored, so "Flat" matches "FLAT". The casts matter because toupper is undefined for a
  // negative char, which a byte above 127 may be.
  auto same_word = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
             return std::toupper(static_cast<unsigned char>(p)) ==
                    std::toupper(static_cast<unsigned char>(q));
           });
  };
  // One slot more than there are signs, so that a sign's number is its index; slot 0 stays unused.
  std::vector<bool> given(static_cast<std::size_t>(n) + 1, false);
  for (const entry& e : entries) {
    const std::string entry_text = std::to_string(e.number) + "=" + e.word;
    // This must come before the number is used as an index into given and sign_words_: 0 or 12 in
    // a lesson of 9 signs ends here.
    if (e.number < 1 || e.number > n) {
      fault(e.at, "the legend gives " + entry_text + ", but the lesson has no sign " +
                      std::to_string(e.number) + "; its signs are 1 to " + std::to_string(n));
      continue;
    }
    const auto k = static_cast<std::size_t>(e.number);
    if (given[k]) {
      fault(e.at, "the legend gives the number " + std::to_string(e.number) +
                      " twice; each sign has one entry");
      continue;
    }
    // Marked even if the word turns out wrong, so that one mistaken entry is not told a second
    // time as a missing one.
    given[k] = true;
    const std::string& sign_word = sign_words_[k - 1];
    // A sign whose word is empty is not compared, but its entry still counts as given.
    if (!sign_word.empty() && !same_word(e.word, sign_word))
      fault(e.at, "the legend gives " + entry_text + ", but sign " + std::to_string(e.number) +
                      " is \"" + sign_word + "\"; a learner who answers " +
                      std::to_string(e.number) + " for " + e.word + " would be marked wrong");
  }
  for (int k = 1; k <= n; ++k) {
    if (given[static_cast<std::size_t>(k)]) continue;
    // Where its entry would stand: before the first of a higher number, else after the last.
    where at = legend_at_.back().back();
    // Entries stand in the order of the file. With 1, 2 and 4 given and 3 missing, the fault is
    // placed at the entry for 4; with 4 missing, it stays at the last place of the legend.
    for (const entry& e : entries)
      if (e.number > k) {
        at = e.at;
        break;
      }
    fault(at, "the legend has no entry for sign " + std::to_string(k) + " (\"" +
                  sign_words_[static_cast<std::size_t>(k) - 1] + "\"); give it " +
                  std::to_string(k) + "=" + sign_words_[static_cast<std::size_t>(k) - 1]);
  }
}

// A draw text is refused where the interpreter would pass over something, and for nothing
// else; a shape's own text cannot run another shape.
void reader::check_draw_text(std::string_view text, const std::vector<where>& pos,
                             std::size_t offset, bool in_shape) {
  // A single text is a draw of one piece; offset is where that piece begins within pos.
  check_draw_pieces({macro_piece(text)}, {offset}, pos, in_shape);
}

// The texts and shapes of one draw as the interpreter reads them, one after another; `starts`
// says where each begins in `pos`. The first fault of each text is told.
void reader::check_draw_pieces(const std::vector<macro_piece>& pieces,
                               const std::vector<std::size_t>& starts,
                               const std::vector<where>& pos, bool in_shape) {
  // At least one piece and one place are needed: the end of the draw is worked out from the last
  // piece, and places are clamped to the last one.
  const std::size_t count = pieces.size();
  // The reader may name a place past the last piece, meaning that the draw has ended. It gets an
  // empty text here, which makes expected() say that the text ends.
  auto literal_of = [&](draw_place p) {
    return p.piece < count ? pieces[p.piece].literal() : std::string_view();
  };
  auto here = [&](draw_place p) {
    const std::size_t k = p.piece < count ? starts[p.piece] + p.at
                                          : starts[count - 1] + pieces[count - 1].literal().size();
    return pos[std::min(k, pos.size() - 1)];
  };
  auto expected = [&](draw_place p, const std::string& what) {
    if (p.at < literal_of(p).size())
      fault(here(p), what + ", not " + shown(literal_of(p), p.at));
    else
      fault(here(p), what + ", but the text ends");
  };
  // One mark for each text. After a first mistake the reader may stumble over what follows it, so
  // later faults of the same text are passed over, while the other texts still get theirs.
  std::vector<bool> told(count, false);
  draw_reader r(pieces.data(), pieces.data() + count);
  for (draw_command c; r.next(c);) {
    if (c.op != draw_op::skipped || told[c.at.piece]) continue;
    told[c.at.piece] = true;
    switch (c.fault) {
      case draw_fault::none:
        break;
      case draw_fault::unknown:
        // A digit where a command should start gets its own message, since the general one would
        // call it an unknown command and hide the real slip, a number without its letter.
        if (c.letter >= '0' && c.letter <= '9')
          fault(here(c.at), "a number stands after its command letter, as in U3");
        else if (c.letter == '=')
          fault(here(c.at),
                "= takes a number from the program; a lesson file gives numbers in digits");
        else
          fault(here(c.at), shown(literal_of(c.at), c.at.at) +
                                " is no command of the draw-macro language; expected "
                                "U D L R E F G H, B, M, C, S, TA or X, digits and blanks");
        break;
      case draw_fault::m_reference:
        fault(here(c.wanted),
              "= takes a number from the program; a lesson file gives M its x,y in digits, as in "
              "M150,140");
        break;
      case draw_fault::m_coordinate:
        expected(c.wanted, "M needs x,y in digits, as in M150,140");
        break;
      case draw_fault::m_comma:
        expected(c.wanted, "M needs x,y with a comma between, as in M150,140");
        break;
      case draw_fault::colour_missing:
        expected(c.wanted, "C needs a colour 0 to 3, as in C3");
        break;
      case draw_fault::colour_range:
        fault(here(c.at), "colours are 0 (the background) to 3 (white)");
        break;
      case draw_fault::scale_missing:
        expected(c.wanted, "S needs a scale, as in S10");
        break;
      case draw_fault::scale_range:
        fault(here(c.at), "a scale is from 0 to 255");
        break;
      case draw_fault::t_without_a:
        expected(c.wanted, "T stands in TA, the turn angle, as in TA-45");
        break;
      case draw_fault::turn_missing:
        expected(c.wanted, "TA needs an angle in degrees, as in TA-45");
        break;
      case draw_fault::x_without_shape:
        // Three cases: in a shape's text X is refused wherever it stands; in a draw it is refused
        // when more of the same text follows; an X at the end of its text is left to the check of
        // the draw step.
        if (in_shape) {
          fault(here(c.at),
                "a shape's text cannot run another shape (X); join shapes as [\"HAND_A\", "
                "\"HAND_B\"]");
        } else if (c.wanted.piece == c.at.piece && c.wanted.at < literal_of(c.at).size()) {
          fault(here(c.at),
                "X runs the shape named after the text, as in \"C0M150,140C3X\" HAND_A; "
                "end the text after X");
        } else {
          // Takes the mark back, as nothing was told for this text.
          told[c.at.piece] = false;  // an X that ends its text: the draw says what it lacks
        }
        break;
    }
  }
}

// What a sign asks of the player: shapes assigned before they are drawn, a shape only after
// the X that runs it, and no more drawing and time than a learner can wait for.
void reader::check_sign_steps(const sign_script& sign, const std::vector<where>& shape_at,
                              const std::vector<std::vector<where>>& shape_part_at,
                              const std::vector<step_reading>& steps, where sign_at) {
  // Shapes that the program has a figure for count as assigned from the start, so a sign can draw
  // them without giving them a value.
  std::array<bool, shape_name_count> assigned{}, in_table{};
  std::array<long, shape_name_count> length{};
  for (int n = 0; n < shape_name_count; ++n)
    if (const char* f = figure_string(static_cast<shape_name>(n))) {
      assigned[static_cast<std::size_t>(n)] = true;
      length[static_cast<std::size_t>(n)] = static_cast<long>(std::strlen(f));
    }
  // A shape named by a set step gets its value when that step comes, not at the start of the sign.
  // Both passes below leave such shapes out of their initial values.
  auto named_by_set = [&](shape_name n) {
    for (const step& s : sign.steps)
      if (s.what == action::set && std::find(s.shapes.begin(), s.shapes.end(), n) != s.shapes.end())
        return true;
    return false;
  };
  // Takes one row of the sign's shapes as assigned now. Its parts must have values already, so the
  // order of calls decides what is a fault: a row may build on rows above it, not on rows below.
  auto assign = [&](std::size_t row) {
    const shape_entry& e = sign.shapes[row];
    long total = 0;
    for (std::size_t j = 0; j < e.value.size(); ++j) {
      const text_part& p = e.value[j];
      if (p.literal) {
        total += static_cast<long>(std::strlen(p.literal));
      } else if (!assigned[p.shape]) {
        fault(shape_part_at[row][j], std::string(shape_name_text(p.shape)) +
                                         " has no value yet when " + shape_name_text(e.name) +
                                         " is assigned; give it one above");
      } else {
        total += length[p.shape];
      }
    }
    // Done even after a fault in a part, so that later uses of this shape do not repeat the
    // complaint.
    assigned[e.name] = true;
    length[e.name] = std::min(total, limits::most_drawing + 1);
  };
  // Kept apart from the assigning, so a shape given twice is told even if no step uses it. The
  // fault goes to the later row.
  for (std::size_t row = 0; row < sign.shapes.size(); ++row) {
    const shape_name n = sign.shapes[row].name;
    if (in_table[n]) fault(shape_at[row], std::string(shape_name_text(n)) + " is given twice");
    in_table[n] = true;
  }
  for (std::size_t row = 0; row < sign.shapes.size(); ++row)
    if (!named_by_set(sign.shapes[row].name)) assign(row);

  bool shapes_ok = true;
  // Goes through the steps once, in the order written and without following repeats. A draw before
  // the set that gives its shape a value is therefore a fault, even inside a repeat whose second
  // pass would find the value.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const step_reading& r = steps[i];
    const step& s = r.s;
    switch (s.what) {
      case action::draw:
        for (std::size_t j = 0; j < s.text.size(); ++j) {
          const text_part& p = s.text[j];
          if (p.literal || assigned[p.shape]) continue;
          fault(r.part_at[j], std::string(shape_name_text(p.shape)) +
                                  " has no value yet; give it one in the sign, as in " +
                                  shape_name_text(p.shape) + " = \"U3R3D3L3\"");
          shapes_ok = false;
        }
        break;
      case action::set:
        for (std::size_t j = 0; j < s.shapes.size(); ++j) {
          const shape_name n = s.shapes[j];
          const auto row = std::find_if(sign.shapes.begin(), sign.shapes.end(),
                                        [&](const shape_entry& e) { return e.name == n; });
          if (row == sign.shapes.end()) {
            fault(r.part_at[j], std::string(shape_name_text(n)) +
                                    " is not among the sign's shapes; give it one, as in " +
                                    shape_name_text(n) + " = \"U3R3D3L3\"");
            shapes_ok = false;
            continue;
          }
          // The value is checked against what is assigned at this step, so it may use shapes that
          // an earlier set step gave.
          assign(static_cast<std::size_t>(row - sign.shapes.begin()));
        }
        break;
      case action::circle:
        // A radius below 1 stands for a lesson without a circle.
        if (out_.lesson.circle.radius < 1) {
          fault(
              r.at,
              "a circle step needs the lesson's circle, as in circle = { radius = 10, step = 5 }");
          shapes_ok = false;
        }
        if (!assigned[s.shapes[0]]) {
          fault(r.part_at[0], std::string(shape_name_text(s.shapes[0])) +
                                  " has no value yet; give it one in the sign");
          shapes_ok = false;
        }
        break;
      case action::head:
      case action::pause:
      case action::repeat:
        break;
    }
  }
  // The totals below need a length for each shape drawn and a circle for each circle step, so they
  // are not worked out once one of these is known to be lacking.
  if (!shapes_ok) return;

  // One showing of the sign, repeats followed, counted without drawing.
  std::array<long, shape_name_count> len{};
  for (int n = 0; n < shape_name_count; ++n)
    if (const char* f = figure_string(static_cast<shape_name>(n)))
      len[static_cast<std::size_t>(n)] = static_cast<long>(std::strlen(f));
  auto value_length = [&](const shape_entry& e) {
    long total = 0;
    for (const text_part& p : e.value)
      total += p.literal ? static_cast<long>(std::strlen(p.literal)) : len[p.shape];
    // The cap keeps repeated sets from overflowing: a value that doubles at each set grows from 1
    // character past 200000 in 18 sets. One more than the limit is enough, as drawing such a shape
    // once already exceeds it.
    return std::min(total, limits::most_drawing + 1);
  };
  // Rows are taken in table order, as in the check above, because a value's length is summed from
  // the lengths that its parts have at that moment.
  for (const shape_entry& e : sign.shapes)
    if (!named_by_set(e.name)) len[e.name] = value_length(e);
  long head_length = 0;
  for (const auto& texts : out_.lesson.draw_head.texts)
    for (const text_part& p : texts)
      head_length += p.literal ? static_cast<long>(std::strlen(p.literal)) : len[HEAD];
  const circle_parameters& c = out_.lesson.circle;
  // With radius = 10 and step = 5 this is 2 * (20 / 5 + 1) = 10 points. The step must not be 0
  // when there is a circle; without one it is not touched.
  const long circle_points = c.radius >= 1 ? 2 * (2 * c.radius / c.step + 1) : 0;
  long steps_run = 0, drawing = 0;
  double seconds_taken = 0;
  walk_steps(sign.steps, [&](const step& s) {
    ++steps_run;
    switch (s.what) {
      case action::draw:
        for (const text_part& p : s.text)
          drawing += p.literal ? static_cast<long>(std::strlen(p.literal)) : len[p.shape];
        break;
      case action::head:
        drawing += head_length;
        break;
      case action::pause:
        seconds_taken += s.seconds;
        break;
      case action::set:
        // A set step changes the length for the draws that come after it, so the same draw step
        // can cost a different amount on a later pass of a repeat.
        for (shape_name n : s.shapes)
          for (const shape_entry& e : sign.shapes)
            if (e.name == n) len[n] = value_length(e);
        break;
      case action::repeat:
        break;
      case action::circle:
        // For the 10 points of that circle and the 8 characters of "U3R3D3L3" this adds 10 * 2 *
        // (8 + 30) + 8 = 768.
        drawing += circle_points * 2 * (len[s.shapes[0]] + 30) + len[s.shapes[0]];
        // The hold is counted once for each point, so 10 points held for 0.5 seconds take 5
        // seconds of the sign's time.
        seconds_taken += static_cast<double>(circle_points) * c.hold;
        break;
    }
    // Turns false as soon as one total passes its limit, so the count itself stays short however
    // many steps the nested repeats would run. The totals may then be partial, which is why the
    // messages name the limit and not the total.
    return steps_run <= limits::most_steps_run && drawing <= limits::most_drawing &&
           seconds_taken <= limits::most_sign_seconds;
  });
  // The sign is not yet in the lesson here, so its number is one more than the signs already held:
  // after two signs this is "sign 3".
  const std::string which = "sign " + std::to_string(out_.lesson.signs.size() + 1);
  // One fault at most is told for a sign's totals; when several limits are passed by the same
  // step, the number of steps comes first, then the drawing, then the time.
  if (steps_run > limits::most_steps_run)
    fault(sign_at, which + " runs more than " + std::to_string(limits::most_steps_run) +
                       " steps with its repeats; make fewer passes");
  else if (drawing > limits::most_drawing)
    fault(sign_at, which + " draws more than " + std::to_string(limits::most_drawing) +
                       " characters of draw texts with its repeats; draw less");
  else if (seconds_taken > limits::most_sign_seconds)
    fault(sign_at, which + " pauses more than " + number_text_of(limits::most_sign_seconds) +
                       " seconds, and no key is read while a sign plays; pause less");
}

}  // namespace kolvari::lesson_files
