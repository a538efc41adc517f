// Writing a lesson file, and telling whether two lessons are the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "lesson/lesson_file.h"
#include "lesson/lesson_file_parts.h"

namespace kolvari {

using namespace lesson_files;

namespace {

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte above 127 would be negative and pass the test for less than 32.
    // The unsigned copy prevents that.
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c == 127) {
      // Six characters of escape and the closing null take 7 of the 8 bytes.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c);
      out += code;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A step as a literal string, which needs no escapes for its double quotes.
std::string step_string(const std::string& step) {
  // A TOML literal string has no escapes at all, so one apostrophe or unprintable character sends
  // the whole step through toml_string instead.
  const bool plain = std::all_of(step.begin(), step.end(), [](char c) {
    return c != '\'' && printable(static_cast<unsigned char>(c));
  });
  return plain ? "'" + step + "'" : toml_string(step);
}

std::string parts_text(const std::vector<text_part>& parts) {
  std::string out;
  for (const text_part& p : parts) {
    // The space goes before each part but the first, so a literal A and then a shape named b give
    // "A" b.
    if (!out.empty()) out += ' ';
    if (p.literal)
      out += "\"" + std::string(p.literal) + "\"";
    else if (const char* n = shape_name_text(p.shape))
      out += n;
  }
  return out;
}

// Gives the bare text of a step, without the quotes that step_string adds for the file. A repeat
// of steps 2 to 4 with 3 passes reads: repeat 2-4 3 passes. An action outside the cases gives an
// empty string.
std::string step_text(const step& s) {
  switch (s.what) {
    case action::draw:
      return "draw " + parts_text(s.text);
    case action::head:
      return "head";
    case action::pause:
      return "pause " + number_text_of(s.seconds);
    case action::set:
    case action::circle: {
      std::string out = s.what == action::set ? "set" : "circle";
      for (shape_name n : s.shapes)
        if (const char* name = shape_name_text(n)) out += std::string(" ") + name;
      return out;
    }
    case action::repeat:
      return "repeat " + std::to_string(s.first) + "-" + std::to_string(s.last) + " " +
             std::to_string(s.passes) + (s.passes == 1 ? " pass" : " passes");
  }
  return {};
}

// Null and empty count as the same text, and strcmp never gets a null pointer.
bool same_text(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool same_parts(const std::vector<text_part>& a, const std::vector<text_part>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The negations compare only whether each pointer is null, so a literal never equals a shape.
    // After this test the next line may look at a alone to know the kind of both.
    if (!a[i].literal != !b[i].literal) return false;
    if (a[i].literal ? !same_text(a[i].literal, b[i].literal) : a[i].shape != b[i].shape)
      return false;
  }
  return true;
}

bool same_head(const head_form& a, const head_form& b) {
  // The sizes must be compared first, because this form of std::equal reads as many elements from
  // b as a has.
  return a.texts.size() == b.texts.size() &&
         std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), same_parts);
}

// Compares the fields whatever the action is, so two head steps that differ only in seconds are
// not the same, though step_text writes both alike.
bool same_step(const step& a, const step& b) {
  return a.what == b.what && same_parts(a.text, b.text) && a.seconds == b.seconds &&
         a.first == b.first && a.last == b.last && a.passes == b.passes && a.shapes == b.shapes;
}

// Shapes, steps and also-words must match in order as well as in content.
bool same_sign(const sign_script& a, const sign_script& b) {
  auto same_entry = [](const shape_entry& x, const shape_entry& y) {
    return x.name == y.name && same_parts(x.value, y.value);
  };
  return same_text(a.word, b.word) && a.shapes.size() == b.shapes.size() &&
         std::equal(a.shapes.begin(), a.shapes.end(), b.shapes.begin(), same_entry) &&
         a.steps.size() == b.steps.size() &&
         std::equal(a.steps.begin(), a.steps.end(), b.steps.begin(), same_step) &&
         std::equal(a.also.begin(), a.also.end(), b.also.begin(), b.also.end(), same_text);
}

}  // namespace

// All keys of the lesson itself must come before the first [[signs]] header, since TOML gives
// every key after a header to that table. Title, teaches, menu_lines, annex_place and circle are
// left out when they hold nothing to tell, while the other texts are written as "" when null.
std::string lesson_file_text(const lesson_description& l) {
  std::string out;
  out += "# The lesson " + std::string(l.name ? l.name : "") +
         " of KOLVARI for Theater. docs/lesson-files.md tells the format.\n";
  out += "format = " + std::to_string(lesson_file_format) + "\n";
  out += "name = " + toml_string(l.name ? l.name : "") + "\n";
  if (l.title) out += "title = " + toml_string(l.title) + "\n";
  if (l.teaches) out += "teaches = " + toml_string(l.teaches) + "\n";
  if (!l.menu_lines.empty()) {
    out += "menu = [";
    for (std::size_t j = 0; j < l.menu_lines.size(); ++j)
      out += (j ? ", " : "") + toml_string(l.menu_lines[j]);
    out += "]\n";
  }
  if (l.annex_place) out += "annex_place = " + std::to_string(l.annex_place) + "\n";
  out += "word_count = " + std::to_string(l.word_count) + "\n";
  out += "words = " + toml_string(l.words ? l.words : "") + "\n";
  // A TOML array may run over several lines and end with a comma, so each entry can be written
  // alike.
  out += "legend_lines = [\n";
  for (const legend_line& line : l.legend_lines)
    out += "  { row = " + std::to_string(line.row) + ", column = " + std::to_string(line.column) +
           ", text = " + toml_string(line.text ? line.text : "") + " },\n";
  out += "]\n";
  out += "hint_line = " + toml_string(l.hint_line ? l.hint_line : "") + "\n";
  out += "return_program = " + toml_string(l.return_program ? l.return_program : "") + "\n";
  out += "retry_pause = " + number_text_of(l.retry_pause) + "\n";
  out += std::string("practice_only = ") + (l.practice_only ? "true" : "false") + "\n";
  // A head equal to one in named_heads is written by its name, and the last match wins. Any other
  // head is written out as a list of draw steps.
  const char* head = nullptr;
  for (const named_head& h : named_heads)
    if (same_head(l.draw_head, *h.form)) head = h.name;
  if (head) {
    out += std::string("draw_head = \"") + head + "\"\n";
  } else {
    out += "draw_head = [\n";
    for (const auto& texts : l.draw_head.texts)
      out += "  " + step_string("draw " + parts_text(texts)) + ",\n";
    out += "]\n";
  }
  const circle_parameters& c = l.circle;
  // A default-made value stands for no change. If even one of the four fields differs from it, all
  // four are written.
  const circle_parameters none{};
  if (c.radius != none.radius || c.step != none.step || c.hold != none.hold ||
      c.three_texts != none.three_texts)
    out += "circle = { radius = " + std::to_string(c.radius) +
           ", step = " + std::to_string(c.step) + ", hold = " + number_text_of(c.hold) +
           ", three_texts = " + (c.three_texts ? "true" : "false") + " }\n";

  for (const sign_script& s : l.signs) {
    out += "\n[[signs]]\nword = " + toml_string(s.word ? s.word : "") + "\n";
    if (!s.also.empty()) {
      out += "also = [";
      for (std::size_t j = 0; j < s.also.size(); ++j)
        out += (j ? ", " : "") + toml_string(s.also[j]);
      out += "]\n";
    }
    for (const shape_entry& e : s.shapes) {
      const char* name = shape_name_text(e.name);
      // A shape without a name has no key to stand under, so it is skipped.
      if (!name) continue;
      out += std::string(name) + " = ";
      // Only a single literal becomes a plain string. A lone shape name or an empty value is still
      // written as an array.
      if (e.value.size() == 1 && e.value[0].literal) {
        out += toml_string(e.value[0].literal) + "\n";
        continue;
      }
      out += "[";
      for (std::size_t j = 0; j < e.value.size(); ++j) {
        const text_part& p = e.value[j];
        out += (j ? ", " : "") + toml_string(p.literal ? p.literal : shape_name_text(p.shape));
      }
      out += "]\n";
    }
    // Step numbers as comments: a repeat names its steps by them.
    std::vector<std::string> rows;
    std::size_t width = 0;
    for (const step& st : s.steps) {
      // The comma belongs to the row, so width counts it and the step numbers line up.
      rows.push_back(step_string(step_text(st)) + ",");
      width = std::max(width, rows.back().size());
    }
    // With ten steps or more, 1 is padded to the width of 10. This is a least width, so 100 would
    // still be written in full.
    const int digits = s.steps.size() >= 10 ? 2 : 1;
    out += "steps = [\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "# %*zu", digits, i + 1);
      // No row is longer than width, so the unsigned subtraction can't wrap. With a width of 12, a
      // row of 7 gets 7 spaces and the longest gets 2.
      out += "  " + rows[i] + std::string(width + 2 - rows[i].size(), ' ') + number + "\n";
    }
    out += "]\n";
  }
  return out;
}

// The list starts with a space and has none after its commas, as in " one,two". An empty list
// gives the space alone.
std::string word_list_text(const std::vector<std::string>& words) {
  std::string out = " ";
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
  return out;
}

// Packs numbered entries such as 1=one:2=two into lines of at most 40 bytes, then centres each
// line.
std::vector<legend_text> legend_of_words(const std::vector<std::string>& words) {
  constexpr std::size_t columns = 40;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string entry = std::to_string(i + 1) + "=" + words[i];
    // The extra 1 is the colon. A line of 34 takes an entry of 5 and is full at 40, while a line
    // of 35 would reach 41, so the entry starts a new line.
    if (!lines.empty() && lines.back().size() + 1 + entry.size() <= columns)
      lines.back() += ":" + entry;
    else
      lines.push_back(entry.substr(0, columns));
  }
  std::vector<legend_text> out;
  // Lines go on rows 1, 3, 5 and so on. A line of 30 starts at column (40 - 30) / 2 + 1 = 6.
  // Cutting long entries to 40 above keeps this subtraction from wrapping.
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.push_back({static_cast<int>(2 * i + 1),
                   static_cast<int>((columns - lines[i].size()) / 2 + 1), lines[i]});
  return out;
}

// Opens the file-local step_text to other files.
std::string lesson_step_text(const step& s) {
  return step_text(s);
}

// Covers every field that lesson_file_text writes, so a field added there must be added here too,
// or a difference in it goes unseen. Pauses and hold times must be exactly equal. A null title
// equals an empty one, though the writer leaves out only the null one.
bool same_lesson(const lesson_description& a, const lesson_description& b) {
  auto same_legend = [](const legend_line& x, const legend_line& y) {
    return x.row == y.row && x.column == y.column && same_text(x.text, y.text);
  };
  return same_text(a.name, b.name) && a.word_count == b.word_count && same_text(a.words, b.words) &&
         a.legend_lines.size() == b.legend_lines.size() &&
         std::equal(a.legend_lines.begin(), a.legend_lines.end(), b.legend_lines.begin(),
                    same_legend) &&
         same_text(a.hint_line, b.hint_line) && a.signs.size() == b.signs.size() &&
         std::equal(a.signs.begin(), a.signs.end(), b.signs.begin(), same_sign) &&
         same_text(a.return_program, b.return_program) && a.retry_pause == b.retry_pause &&
         a.practice_only == b.practice_only && same_head(a.draw_head, b.draw_head) &&
         a.circle.radius == b.circle.radius && a.circle.step == b.circle.step &&
         a.circle.hold == b.circle.hold && a.circle.three_texts == b.circle.three_texts &&
         same_text(a.title, b.title) && same_text(a.teaches, b.teaches) &&
         a.menu_lines.size() == b.menu_lines.size() &&
         std::equal(a.menu_lines.begin(), a.menu_lines.end(), b.menu_lines.begin(), same_text) &&
         a.annex_place == b.annex_place;
}

}  // namespace kolvari
