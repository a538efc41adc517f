/*
 * Turns the TOML text of a lesson file into a lesson_description with a list of faults and their
 * places, and turns a description back into such text. The reader bounds the text, parses it, then
 * reads the fields, the signs and last the words and legend, which are compared with the signs. It
 * gathers faults instead of stopping at the first, and read_lesson_file sorts and shortens the
 * list. The lesson's texts are plain pointers into strings the lesson_file holds, so the lesson
 * must not be used after that object is gone. The writing half mirrors the reading half, and
 * same_lesson compares two lessons by content.
 */
#include "lesson/lesson_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "lesson/figure.h"
#include "runtime/draw_reader.h"
#include "runtime/key_script.h"
#include "runtime/services.h"

namespace kolvari {

// Copies a text and hands out a pointer to the copy, valid as long as this lesson_file. The
// container must leave its strings where they are when another is added, since a short string
// keeps its characters inside the string object itself.
const char* lesson_file::keep(std::string_view text) {
  texts_.emplace_front(text);
  return texts_.front().c_str();
}

namespace {

using limits = lesson_file_limits;

// Both count from 1, and a column is a character, not a byte. The default 1,1 is also where faults
// of the whole file are put, such as a missing name.
struct where {
  int line = 1, column = 1;
};

const char* const default_hint = "PRESS THE NUMBER        <ESC> FOR MENU";

struct named_head {
  const char* name;
  const head_form* form;
};
// Used in both directions: read_head goes from name to form, lesson_file_text from form to name by
// comparing contents. The messages in read_head list the names by hand and must be kept in step.
const named_head named_heads[] = {{"curtain", &head_form::curtain},
                                  {"traits", &head_form::traits},
                                  {"moods", &head_form::moods},
                                  {"none", &head_form::none}};

// Only for telling unknown keys: a key that read() takes in but that is not listed here is
// reported as unknown. The message there repeats the list in words.
const char* const top_keys[] = {"format",        "name",      "word_count",     "words",
                                "legend_lines",  "hint_line", "return_program", "retry_pause",
                                "practice_only", "draw_head", "circle",         "signs"};

// The match is exact, capitals included, so "hand_a" names no shape.
std::optional<shape_name> shape_named(std::string_view text) {
  for (int n = 0; n < shape_name_count; ++n)
    if (text == shape_name_text(static_cast<shape_name>(n))) return static_cast<shape_name>(n);
  return std::nullopt;
}

// Rests on the order of the shape_name values: one inserted between HAND_A and CIRCLE_SHAPE
// becomes a shape that a sign may assign, set and circle.
bool is_hand(shape_name n) {
  return n >= HAND_A && n <= CIRCLE_SHAPE;
}

// A character as a message shows it.
std::string shown(std::string_view text, std::size_t i) {
  // Only one byte is looked at, so a byte above 127 is described in words; printing it alone would
  // put a broken character in the message. A tab is shown as "the control character 09".
  const auto c = static_cast<unsigned char>(text[i]);
  if (c >= 33 && c <= 126) return std::string("'") + static_cast<char>(c) + "'";
  if (c == ' ') return "a blank";
  char out[40];
  if (c < 128) {
    std::snprintf(out, sizeof out, "the control character %02X", c);
    return out;
  }
  return "a character outside ASCII";
}

// The shortest decimal that reads back as the same number, without an exponent where one
// is not needed.
std::string number_text_of(double v) {
  // Tries one digit more each time until the text reads back as v. For 10, one digit gives
  // "1e+01", which is equal but has an exponent, so two digits are tried and give "10"; 0.05 ends
  // at the first try. Seventeen digits bring back any double, so the last try is taken as it is.
  char buf[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v && (digits == 17 || !std::strchr(buf, 'e'))) break;
  }
  return buf;
}

// Spelled out as a range so that the locale has no say, as it has in isprint. The blank counts as
// printable.
bool printable(unsigned char c) {
  return c >= 32 && c <= 126;
}

// Dotted keys and table headers nest tables, and the parser goes into nesting by recursion:
// bounded before it reads, by the dots outside strings and comments on one line.
constexpr int most_dots_per_line = 64;

std::optional<lesson_fault> too_many_dots(std::string_view text) {
  int line = 1, column = 1, dots = 0;
  std::size_t i = 0;
  // The one way forward through the text, which keeps line, column and dots in step with i. Bytes
  // of the form 10xxxxxx continue a UTF-8 character and do not move the column. It reads text[i],
  // so i must be inside the text.
  auto step = [&] {
    if (text[i] == '\n') {
      ++line;
      column = 1;
      dots = 0;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
    ++i;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') step();
      continue;
    }
    // The dot at hand is counted before the comparison: 64 on a line pass, and the fault points at
    // the 65th.
    if (c == '.' && ++dots > most_dots_per_line)
      return lesson_fault{line, column,
                          "more than " + std::to_string(most_dots_per_line) +
                              " dots outside quotes on one line; keys of a lesson file nest a few "
                              "deep at most"};
    if (c != '"' && c != '\'') {
      step();
      continue;
    }
    // Near the end substr gives fewer than three characters and the comparison fails. An empty ""
    // is no triple either: its second quote closes it in the loop below.
    const bool triple = text.substr(i, 3) == std::string(3, c);
    for (int k = triple ? 3 : 1; k > 0; --k) step();
    while (i < text.size()) {
      if (text[i] == '\n' && !triple) break;  // the parser reports it
      if (text[i] == c && (!triple || text.substr(i, 3) == std::string(3, c))) {
        for (int k = triple ? 3 : 1; k > 0; --k) step();
        break;
      }
      // A backslash escapes only in double-quoted strings, so the character after it is stepped
      // over too and \" does not close the string. In single quotes it is an ordinary character,
      // and '\' ends at its second quote.
      if (text[i] == '\\' && c == '"' && i + 1 < text.size()) step();
      step();
    }
  }
  return std::nullopt;
}

// The parser tests characters outside ASCII for white space with a table that most of them
// fall off (into undefined behaviour). None is more than a character of a text or a comment
// to a lesson file, and the screen shows none: each becomes U+0500, which the table answers,
// one character for one, so lines and columns stay. A byte that is no UTF-8 stays, for the
// parser to refuse.
constexpr std::string_view stand_in = "\xD4\x80";

// Copies the text with each well-formed character outside ASCII replaced. Byte offsets may shift,
// since a character of three bytes becomes one of two, so whatever follows has to count in the
// result and not in the text passed in.
std::string parser_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte. A stray continuation byte, C0 and C1 give 0 and are
    // copied as they are; bytes above F4 are ruled out on the next line, and the loop then asks
    // for a continuation byte at each further place.
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool whole = length > 1 && i + length <= text.size() && c <= 0xF4;
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (whole) {
      out += stand_in;
      i += length;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

// ---- Reading ------------------------------------------------------------------------------

// One token of a step text, with where it starts in the decoded string.
struct token {
  // The text of a quoted token leaves out its quotes, and `at` is the place after the opening one,
  // so pos[at] is the text's first character. It is a view into the step's string and must not
  // outlive it.
  std::string_view text;
  std::size_t at = 0;
  bool quoted = false;
};

// Reads one file once: construct it, call read(), drop it. What it finds goes into the lesson_file
// of the caller; the members below serve only to place faults and to compare the signs with words
// and legend.
class reader {
 public:
  // An oversized text is not copied or converted at all; size_ remembers its length so that read()
  // can refuse it.
  reader(std::string_view text, lesson_file& out)
      : safe_(text.size() > lesson_file_limits::most_bytes ? std::string() : parser_safe(text)),
        size_(text.size()),
        text_(safe_),
        out_(out) {
    // line_starts_[n - 1] is the offset of line n in the converted text: "a", a line end and "bc"
    // give 0 and 2.
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') line_starts_.push_back(i + 1);
  }

  void read();

 private:
  // ---- Faults and where they are
  void fault(where w, std::string message) {
    out_.faults.push_back({w.line, w.column, std::move(message)});
  }
  where at(const toml::node& n) const { return from(n.source().begin); }
  where at(const toml::key& k) const { return from(k.source().begin); }
  // toml++ uses 0 for a position it does not have; the fault is then put at 1, as messages count
  // from 1.
  static where from(const toml::source_position& p) {
    return {static_cast<int>(std::max<toml::source_index>(p.line, 1)),
            static_cast<int>(std::max<toml::source_index>(p.column, 1))};
  }
  std::vector<where> positions(const toml::node& n, std::string_view value) const;

  // ---- Fields
  template <class T>
  const toml::value<T>* typed(const toml::table& t, std::string_view key, const char* what,
                              const char* example);
  std::optional<std::string> screen_text(const toml::table& t, std::string_view key,
                                         std::size_t most, const char* example);
  // Tells the fault but returns nothing, so read() keeps the name even when it is a bad one.
  void check_name(const toml::node& n, std::string_view name, const char* field);
  std::optional<double> seconds(const toml::node& n, double most, const char* field);

  void read_legend(const toml::table& top);
  void check_legend();
  void read_head(const toml::node& n);
  void read_circle(const toml::table& t);
  void read_signs(const toml::array& signs);
  void read_sign(const toml::table& t, int k);
  void read_also(const toml::node& n, const std::string& word, sign_script& sign);

  // ---- Draw texts and steps
  struct step_reading {
    // Keeps the places that check_sign_steps needs once the tokens are gone. For set and circle
    // steps part_at runs beside s.shapes, not beside s.text.
    step s;
    std::vector<where> part_at;  // where each part of a draw's text starts
    where at;
  };
  std::optional<step_reading> read_step(const toml::node& n, std::string_view text, int number);
  std::vector<text_part> read_parts(const std::vector<token>& tokens, std::size_t first,
                                    const std::vector<where>& pos, std::vector<where>& part_at);
  void check_draw_text(std::string_view text, const std::vector<where>& pos, std::size_t offset,
                       bool in_shape);
  void check_draw_pieces(const std::vector<macro_piece>& pieces,
                         const std::vector<std::size_t>& starts, const std::vector<where>& pos,
                         bool in_shape);
  void check_sign_steps(const sign_script& sign, const std::vector<where>& shape_at,
                        const std::vector<std::vector<where>>& shape_part_at,
                        const std::vector<step_reading>& steps, where sign_at);

  // text_ is a view of this string, and members are initialised in the order they are declared, so
  // it has to stay above text_.
  std::string safe_;  // what the parser reads and positions count in
  std::size_t size_;
  std::string_view text_;
  lesson_file& out_;
  std::vector<std::size_t> line_starts_;
  // One entry for each [[signs]] table read, "" when its word was missing or faulty, so that sign
  // k stays at index k - 1.
  std::vector<std::string> sign_words_;
  std::vector<std::vector<where>> legend_at_;  // where each character of each line's text is
};

// Where each byte of a string's value stands in the file, so that a fault inside a draw text
// points at its character. Escapes are counted as the one character they give.
std::vector<where> reader::positions(const toml::node& n, std::string_view value) const {
  const where start = at(n);
  const std::vector<where> fallback(value.size() + 1, start);
  if (static_cast<std::size_t>(start.line) > line_starts_.size()) return fallback;
  // Finds the byte of the start column. The column moves on at a lead byte, which can leave i
  // inside a character, so the rest of its continuation bytes are passed over afterwards.
  std::size_t i = line_starts_[static_cast<std::size_t>(start.line - 1)];
  for (int col = 1; col < start.column && i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++col;
  while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
  if (i >= text_.size()) return fallback;
  const char quote = text_[i];
  // Without a quote here the place is not that of a string as this walk understands it, and all
  // bytes get the node's own start.
  if (quote != '"' && quote != '\'') return fallback;
  const bool triple = text_.substr(i, 3) == std::string(3, quote);
  where w = start;
  auto advance = [&](std::size_t count) {
    for (std::size_t k = 0; k < count && i < text_.size(); ++k, ++i) {
      if (text_[i] == '\n') {
        ++w.line;
        w.column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++w.column;
      }
    }
  };
  advance(triple ? 3 : 1);
  // TOML drops a line end right after the opening triple quotes, so it has no byte in the value
  // and gets no place.
  if (triple && i < text_.size() && text_[i] == '\n')
    advance(1);
  else if (triple && text_.substr(i, 2) == "\r\n")
    advance(2);
  std::vector<where> out;
  out.reserve(value.size() + 1);
  while (i < text_.size() && out.size() < value.size()) {
    const char c = text_[i];
    if (quote == '"' && c == '\\') {
      const where here = w;
      const char e = i + 1 < text_.size() ? text_[i + 1] : '\0';
      if (e == 'u' || e == 'U') {
        const std::size_t digits = e == 'u' ? 4 : 8;
        unsigned long code = 0;
        std::from_chars(text_.data() + i + 2, text_.data() + std::min(text_.size(), i + 2 + digits),
                        code, 16);
        const int bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        out.insert(out.end(), static_cast<std::size_t>(bytes), here);
        advance(2 + digits);
      } else if (triple && (e == '\n' || e == ' ' || e == '\t' || e == '\r')) {
        advance(1);  // a line-ending backslash: it and the blanks and line ends after it go
        while (i < text_.size() &&
               (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r'))
          advance(1);
      } else {
        // The other escapes, such as \t or \", are two characters in the file and one byte in the
        // value.
        out.push_back(here);
        advance(2);
      }
      continue;
    }
    // The \r gets no place; the \n after it stands for the whole line end.
    if (triple && c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') {
      advance(1);
      continue;
    }
    out.push_back(w);
    advance(1);
  }
  // When the counts differ the two walks have parted, and a place taken from them could be off by
  // some characters; the start of the string is vaguer but right.
  if (out.size() != value.size()) return fallback;
  out.push_back(w);  // just past the end
  return out;
}

// Returns nullptr both for a missing key, silently, and for a wrong type, after a fault. A caller
// that needs the field asks t.get(key) as well to tell the two apart. The type is strict: an
// integer is no double, which is why seconds() does not come through here.
template <class T>
const toml::value<T>* reader::typed(const toml::table& t, std::string_view key, const char* what,
                                    const char* example) {
  const toml::node* n = t.get(key);
  if (!n) return nullptr;
  if (const auto* v = n->as<T>()) return v;
  fault(at(*n), std::string(key) + " must be " + what + ", as in " + example);
  return nullptr;
}

// An empty result means the text was left out or its fault is already told. The characters are
// tested before the length, so by then each byte is one character and size() counts screen
// columns.
std::optional<std::string> reader::screen_text(const toml::table& t, std::string_view key,
                                               std::size_t most, const char* example) {
  const auto* v = typed<std::string>(t, key, "a text in quotes", example);
  if (!v) return std::nullopt;
  const std::string& s = v->get();
  const std::vector<where> pos = positions(*v, s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (printable(static_cast<unsigned char>(s[i]))) continue;
    fault(pos[i], std::string(key) + " holds " + shown(s, i) +
                      "; the screen shows the letters, digits and signs of ASCII and blanks");
    return std::nullopt;
  }
  if (s.size() > most) {
    fault(at(*v), std::string(key) + " is " + std::to_string(s.size()) +
                      " characters long; at most " + std::to_string(most) + " fit");
    return std::nullopt;
  }
  return s;
}

// Stops at the first wrong character, so a name in small letters gives one fault and not one for
// each letter.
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

std::optional<double> reader::seconds(const toml::node& n, double most, const char* field) {
  std::optional<double> v;
  // TOML keeps whole numbers and fractions apart, so both are asked for: 2 and 0.05 are good, "2"
  // in quotes is not.
  if (const auto* i = n.as_integer()) v = static_cast<double>(i->get());
  if (const auto* f = n.as_floating_point()) v = f->get();
  if (!v) {
    fault(at(n), std::string(field) + " must be a number of seconds, as in " + field + " = 2");
    return std::nullopt;
  }
  // Written as the negation of the good range because TOML has nan, which fails both comparisons
  // and is refused this way.
  if (!(*v >= 0 && *v <= most)) {
    fault(at(n), std::string(field) + " must be from 0 to " + number_text_of(most) +
                     " seconds, not " + number_text_of(*v));
    return std::nullopt;
  }
  return v;
}

// The order matters. Size and dots are bounded before the parser runs; the format is settled
// before a field is judged; draw_head and circle come before the signs, whose drawing is counted
// with them; words and legend come last, as they are compared with sign_words_.
void reader::read() {
  if (size_ > limits::most_bytes) {
    fault({1, 1}, "the file is " + std::to_string(size_) +
                      " bytes long; a lesson file holds at most " +
                      std::to_string(limits::most_bytes) + " (1 MB)");
    return;
  }
  if (auto deep = too_many_dots(text_)) {
    out_.faults.push_back(std::move(*deep));
    return;
  }
  toml::parse_result parsed = toml::parse(text_);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    std::string why(e.description());
    // The parser's message may quote a character that parser_safe put in. It is named in words
    // instead, together with its quotes if it stands between them: two bytes of character and two
    // quotes make the four replaced. The new text is ASCII, so the loop ends.
    for (std::size_t at; (at = why.find(stand_in)) != std::string::npos;) {
      const bool quoted =
          at > 0 && why[at - 1] == '\'' && at + 2 < why.size() && why[at + 2] == '\'';
      why.replace(quoted ? at - 1 : at, quoted ? 4 : 2, "a character outside ASCII");
    }
    fault(from(e.source().begin), "this is not TOML: " + why);
    return;
  }
  const toml::table& top = parsed.table();
  // An unknown key is told and passed over; the known fields are read all the same.
  for (const auto& [key, value] : top)
    if (std::find(std::begin(top_keys), std::end(top_keys), key.str()) == std::end(top_keys))
      fault(at(key), "unknown key " + std::string(key.str()) +
                         "; a lesson has format, name, word_count, words, legend_lines, hint_line, "
                         "return_program, retry_pause, practice_only, draw_head, circle and signs");

  const toml::node* format = top.get("format");
  if (!format) {
    fault({1, 1}, "no format; a lesson file says which format it is written in: format = 1");
    return;
  }
  const auto* f = format->as_integer();
  if (!f || f->get() != lesson_file_format) {
    fault(at(*format), "this program reads lesson files of format = 1");
    return;
  }

  lesson_description& l = out_.lesson;
  // Set before anything can go wrong with the name, so that l.name is a text and not a null
  // pointer for whoever reads a faulty lesson.
  l.name = "";
  if (const auto* name =
          typed<std::string>(top, "name", "a text in quotes", "name = \"SCENERY\"")) {
    check_name(*name, name->get(), "name");
    l.name = out_.keep(name->get());
    const where w = at(*name);
    out_.name_line = w.line, out_.name_column = w.column;
  } else if (!top.get("name")) {
    // Only a name that is absent ends here; one of the wrong type has had its fault from typed().
    fault({1, 1}, "no name; a lesson is named as a program is, as in name = \"SCENERY\"");
  }

  read_legend(top);
  l.hint_line = default_hint;
  if (auto hint = screen_text(top, "hint_line", 61, "hint_line = \"PRESS THE NUMBER\""))
    l.hint_line = out_.keep(*hint);

  l.return_program = "ANNEX";
  if (const auto* r = typed<std::string>(top, "return_program", "a program's name in quotes",
                                         "return_program = \"ANNEX\"")) {
    check_name(*r, r->get(), "return_program");
    l.return_program = out_.keep(r->get());
  }
  // The default goes in first and only a good value replaces it, so a faulty field is told once
  // and leaves a usable number for what comes after.
  l.retry_pause = 2;
  if (const toml::node* r = top.get("retry_pause"))
    if (auto s = seconds(*r, limits::most_pause, "retry_pause")) l.retry_pause = *s;
  l.practice_only = false;
  if (const auto* p = typed<bool>(top, "practice_only", "true or false", "practice_only = false"))
    l.practice_only = p->get();
  l.draw_head = head_form::curtain;
  if (const toml::node* h = top.get("draw_head")) read_head(*h);
  // Radius 0 stands for a lesson without a circle, and check_sign_steps refuses circle steps by
  // it.
  l.circle = {};
  if (const toml::node* c = top.get("circle")) {
    if (const auto* t = c->as_table())
      read_circle(*t);
    else
      fault(at(*c), "circle must be a table, as in circle = { radius = 10, step = 5 }");
  }

  const toml::node* signs = top.get("signs");
  if (!signs) {
    fault({1, 1}, "no signs; each sign is a [[signs]] table with its word and its steps");
  } else if (const auto* a = signs->as_array()) {
    read_signs(*a);
  } else {
    fault(at(*signs), "signs must be [[signs]] tables, one for each sign");
  }
  // read_sign adds its sign even when it found faults in it, so a slip inside a sign does not
  // bring a second fault about the count.
  const int n = static_cast<int>(l.signs.size());

  l.word_count = n;
  if (const auto* wc = typed<std::int64_t>(top, "word_count", "a whole number", "word_count = 7")) {
    if (wc->get() != n)
      fault(at(*wc), "word_count is " + std::to_string(wc->get()) + ", but the lesson has " +
                         std::to_string(n) + " signs; there is one sign for each word");
  }

  // Without a list of its own, the words are the signs' words in order.
  std::string derived;
  // Signs FLAT and DROP give " FLAT,DROP": a blank before the first word, commas between, the form
  // the words field has too.
  for (const std::string& w : sign_words_) derived += (derived.empty() ? " " : ",") + w;
  l.words = out_.keep(derived);
  if (const toml::node* node = top.get("words")) {
    if (auto w = screen_text(top, "words", 40 * limits::most_signs, "words = \" FLAT,DROP\"")) {
      l.words = out_.keep(*w);
      data_list items(*w);
      // Two words have one comma. The count holds because read_sign refuses a word with a comma in
      // it. The items are compared one by one only when the counts agree, since one word left out
      // would make each later one look wrong.
      const auto listed = static_cast<std::size_t>(std::count(w->begin(), w->end(), ',') + 1);
      if (listed != sign_words_.size()) {
        fault(at(*node), "words lists " + std::to_string(listed) + " words, but the lesson has " +
                             std::to_string(n) +
                             " signs; list the signs' words in order, between commas");
      } else {
        for (std::size_t k = 0; k < listed; ++k) {
          const std::string item = items.read_data_item();
          // A sign without a good word has "" here and its own fault already.
          if (item != sign_words_[k] && !sign_words_[k].empty())
            fault(at(*node), "word " + std::to_string(k + 1) + " of words is \"" + item +
                                 "\", but sign " + std::to_string(k + 1) + " is \"" +
                                 sign_words_[k] + "\"; they must be the same");
        }
      }
    }
  }
  check_legend();
}

// A legend written as the built-in ones are, "N=WORD" entries joined by ":" (a ":" may end a
// line, blanks may stand inside a word), is what a learner answers a test by: each entry must
// name its sign's word, and every sign must have one. A legend of another form is the
// teacher's own, left as it is with a note.
void reader::check_legend() {
  // Works in three steps: splits all lines into entries, compares each entry with its sign, then
  // looks for signs without an entry. One piece that is no entry ends the whole check before the
  // first comparison.
  const std::vector<legend_line>& lines = out_.lesson.legend_lines;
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
      // In "1=FLAT:2=DROP" the first piece ends at the colon at 6: its digits end at 1, where the
      // '=' is, and the word starts at 2. The next piece starts at 7.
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
      // An entry needs one or two digits, an '=' and at least one character of word. Otherwise the
      // legend gets a note and not a fault, so the lesson can still be used. pos[a] exists even at
      // the end of the line, as positions() gives one place more than there are characters.
      if (digits == a || digits - a > 2 || eq >= b || text[eq] != '=' || word >= b) {
        out_.notes.push_back(
            {pos[a].line, pos[a].column,
             "the legend is not written as N=WORD entries joined by \":\", so it is not compared "
             "with the signs; a test is answered by the signs' numbers"});
        return;
      }
      int number = 0;
      std::from_chars(text.data() + a, text.data() + digits, number);
      entries.push_back({number, std::string(text.substr(word, b - word)), pos[a]});
      start = last_colon ? text.size() : end + 1;
    }
  }
  const int n = static_cast<int>(sign_words_.size());
  // Capitals and small letters count as the same, so the entry 1=Flat fits the word FLAT;
  // everything else must agree, blanks inside included.
  auto same_word = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
             return std::toupper(static_cast<unsigned char>(p)) ==
                    std::toupper(static_cast<unsigned char>(q));
           });
  };
  // One longer than the number of signs, so that sign numbers index it directly; place 0 stays
  // unused.
  std::vector<bool> given(static_cast<std::size_t>(n) + 1, false);
  for (const entry& e : entries) {
    const std::string entry_text = std::to_string(e.number) + "=" + e.word;
    if (e.number < 1 || e.number > n) {
      fault(e.at, "the legend gives " + entry_text + ", but the lesson has no sign " +
                      std::to_string(e.number) + "; its signs are 1 to " + std::to_string(n));
      continue;
    }
    const auto k = static_cast<std::size_t>(e.number);
    // Only the first entry for a number is compared with the sign's word; a second one is told as
    // a repetition and goes no further.
    if (given[k]) {
      fault(e.at, "the legend gives the number " + std::to_string(e.number) +
                      " twice; each sign has one entry");
      continue;
    }
    given[k] = true;
    const std::string& sign_word = sign_words_[k - 1];
    if (!sign_word.empty() && !same_word(e.word, sign_word))
      fault(e.at, "the legend gives " + entry_text + ", but sign " + std::to_string(e.number) +
                      " is \"" + sign_word + "\"; a learner who answers " +
                      std::to_string(e.number) + " for " + e.word + " would be marked wrong");
  }
  for (int k = 1; k <= n; ++k) {
    // An entry with the wrong word has still marked its number as given, so it is not told a
    // second time as missing.
    if (given[static_cast<std::size_t>(k)]) continue;
    // Where its entry would stand: before the first of a higher number, else after the last.
    where at = legend_at_.back().back();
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

// A line with a fault is left out and the others are read on. legend_lines and legend_at_ are
// added to together at the bottom, which is what lets check_legend use one index for both.
void reader::read_legend(const toml::table& top) {
  const toml::node* n = top.get("legend_lines");
  if (!n) {
    fault({1, 1},
          "no legend_lines; the legend tells the learner which key shows which word, as in "
          "legend_lines = [{ row = 1, column = 1, text = \"1=FLAT:2=DROP\" }]");
    return;
  }
  const auto* a = n->as_array();
  if (!a || a->empty() || a->size() > 8) {
    fault(at(*n),
          "legend_lines must be a list of 1 to 8 lines, as in "
          "legend_lines = [{ row = 1, column = 1, text = \"1=FLAT:2=DROP\" }]");
    return;
  }
  for (const toml::node& e : *a) {
    const auto* t = e.as_table();
    if (!t) {
      fault(at(e), "a legend line is { row = R, column = C, text = \"...\" }");
      continue;
    }
    for (const auto& [key, value] : *t)
      if (key != "row" && key != "column" && key != "text")
        fault(at(key),
              "unknown key " + std::string(key.str()) + "; a legend line has row, column and text");
    const auto* row = typed<std::int64_t>(*t, "row", "a whole number", "row = 1");
    const auto* column = typed<std::int64_t>(*t, "column", "a whole number", "column = 1");
    const auto text = screen_text(*t, "text", 40, "text = \"1=FLAT:2=DROP\"");
    if (!row || !column || !text) {
      // Told only when a field is absent; a field that is there but wrong has its own fault
      // already.
      if (!t->get("row") || !t->get("column") || !t->get("text"))
        fault(at(e), "a legend line is { row = R, column = C, text = \"...\" }");
      continue;
    }
    if (row->get() < 1 || row->get() > 21) {
      fault(at(*row), "row must be from 1 to 21: row 22 and below hold the hint line");
      continue;
    }
    // The last character stands in column + length - 1, which may be 40 at most. A text of 13
    // characters can start in columns 1 to 28.
    if (column->get() < 1 || column->get() + static_cast<std::int64_t>(text->size()) - 1 > 40) {
      fault(at(*column), "the line must fit in the 40 columns of its row: column 1 to " +
                             std::to_string(std::max<std::int64_t>(
                                 1, 41 - static_cast<std::int64_t>(text->size()))) +
                             " for its " + std::to_string(text->size()) + " characters");
      continue;
    }
    out_.lesson.legend_lines.push_back(
        {static_cast<int>(row->get()), static_cast<int>(column->get()), out_.keep(*text)});
    legend_at_.push_back(positions(*t->get("text"), *text));
  }
}

// Takes a name from named_heads or a list of draw steps. The steps of a list go through read_step,
// so they follow the same rules as a sign's draws; a bad one is left out and the rest make up the
// form.
void reader::read_head(const toml::node& n) {
  if (const auto* s = n.as_string()) {
    for (const named_head& h : named_heads)
      if (s->get() == h.name) {
        out_.lesson.draw_head = *h.form;
        return;
      }
    fault(
        at(n),
        "draw_head must be \"curtain\", \"traits\", \"moods\" or \"none\", or a list of draw steps "
        "that draw HEAD");
    return;
  }
  const auto* a = n.as_array();
  if (!a) {
    fault(at(n),
          "draw_head must be \"curtain\", \"traits\", \"moods\" or \"none\", or a list of draw "
          "steps");
    return;
  }
  head_form form;
  for (const toml::node& e : *a) {
    const auto* s = e.as_string();
    if (!s) {
      fault(at(e), "a text of draw_head is a draw step in quotes, as in 'draw \"X\" HEAD'");
      continue;
    }
    // The step number only matters to a repeat, and with number 1 no earlier step exists for it to
    // close, so read_step refuses each one.
    auto r = read_step(e, s->get(), 1);
    if (!r) continue;
    if (r->s.what != action::draw) {
      fault(r->at, "draw_head holds draw steps only, as in 'draw \"X\" HEAD'");
      continue;
    }
    bool only_head = true;
    // A part with a null literal is a shape. read_step returns a draw only if it added no fault,
    // so text and part_at have the same length here.
    for (std::size_t i = 0; i < r->s.text.size(); ++i)
      if (!r->s.text[i].literal && r->s.text[i].shape != HEAD) {
        fault(r->part_at[i], "draw_head can draw only the shape HEAD");
        only_head = false;
      }
    if (only_head) form.texts.push_back(r->s.text);
  }
  out_.lesson.draw_head = std::move(form);
}

void reader::read_circle(const toml::table& t) {
  for (const auto& [key, value] : t)
    if (key != "radius" && key != "step" && key != "hold" && key != "three_texts")
      fault(at(key), "unknown key " + std::string(key.str()) +
                         "; a circle has radius, step, hold and three_texts");
  // Starts from the defaults. A radius out of range stays 0, so circle steps are refused too; step
  // stays at least 1, which check_sign_steps needs because it divides by it.
  circle_parameters c;
  const auto* radius = typed<std::int64_t>(t, "radius", "a whole number of pixels", "radius = 10");
  if (!radius && !t.get("radius"))
    fault(at(t), "a circle needs its radius, as in circle = { radius = 10 }");
  if (radius) {
    if (radius->get() < 1 || radius->get() > 50)
      fault(at(*radius), "radius must be from 1 to 50 pixels");
    else
      c.radius = static_cast<int>(radius->get());
  }
  if (const auto* s = typed<std::int64_t>(t, "step", "a whole number of pixels", "step = 5")) {
    if (s->get() < 1 || s->get() > 50)
      fault(at(*s), "step must be from 1 to 50 pixels");
    else
      c.step = static_cast<int>(s->get());
  }
  if (const toml::node* h = t.get("hold"))
    if (auto s = seconds(*h, 1, "hold")) c.hold = *s;
  if (const auto* b = typed<bool>(t, "three_texts", "true or false", "three_texts = false"))
    c.three_texts = b->get();
  out_.lesson.circle = c;
}

// With too many signs the count is told once, and the first nine are still read so that their
// faults come in the same run.
void reader::read_signs(const toml::array& signs) {
  if (signs.empty() || signs.size() > static_cast<std::size_t>(limits::most_signs)) {
    fault(at(signs), "a lesson has 1 to " + std::to_string(limits::most_signs) +
                         " signs, one for each of the keys 1 to 9; this one has " +
                         std::to_string(signs.size()));
    if (signs.empty()) return;
  }
  int k = 0;
  for (const toml::node& s : signs) {
    if (++k > limits::most_signs) break;
    if (const auto* t = s.as_table())
      read_sign(*t, k);
    else
      fault(at(s), "a sign is a [[signs]] table with its word and its steps");
  }
}

// Adds each good answer to sign.also in file order and leaves a bad one out. An answer equal to
// the word or to an earlier answer is refused; that comparison minds capitals, so "Theatre" may
// stand beside "THEATRE".
void reader::read_also(const toml::node& n, const std::string& word, sign_script& sign) {
  constexpr std::size_t most = 8;
  const auto* a = n.as_array();
  if (!a || a->empty() || a->size() > most) {
    fault(at(n), "also must be a list of 1 to " + std::to_string(most) +
                     " other answers in quotes, as in also = [\"THEATRE\"]");
    return;
  }
  std::vector<std::string> seen;
  for (const toml::node& e : *a) {
    const auto* v = e.as_string();
    if (!v) {
      fault(at(e), "an answer in also is a text in quotes, as in also = [\"THEATRE\"]");
      continue;
    }
    const std::string& other = v->get();
    // The text may be of any length here, as only accepted answers are bounded; the places serve
    // to point at the first character that cannot be typed.
    const std::vector<where> pos = positions(*v, other);
    const auto bad = std::find_if(other.begin(), other.end(),
                                  [](char c) { return !printable(static_cast<unsigned char>(c)); });
    if (bad != other.end()) {
      fault(pos[static_cast<std::size_t>(bad - other.begin())],
            "an answer in also holds " +
                shown(other, static_cast<std::size_t>(bad - other.begin())) +
                "; answers are typed in the letters of ASCII");
    } else if (other.empty() || other.size() > 30 || other.front() == ' ' || other.back() == ' ' ||
               other.find(',') != std::string::npos) {
      fault(at(e),
            "an answer is 1 to 30 characters without a comma and without blanks at its ends");
    } else if (other == word || std::find(seen.begin(), seen.end(), other) != seen.end()) {
      fault(at(e), "\"" + other + "\" is given already; each answer in also is another one");
    } else {
      seen.push_back(other);
      sign.also.push_back(out_.keep(other));
    }
  }
}

// Adds one word to sign_words_ and one sign to the lesson on each path through it, faults or not,
// so that sign numbers in later messages stay those of the file.
void reader::read_sign(const toml::table& t, int k) {
  const std::string which = "sign " + std::to_string(k);
  sign_script sign{"", {}, {}};
  std::string word;
  if (const auto w = screen_text(t, "word", 30, "word = \"FLAT\"")) {
    const toml::node& n = *t.get("word");
    // The comma is what separates the words in the words field, and check_legend trims blanks
    // around an entry's word, so a word with either could not be matched there.
    if (w->empty() || w->front() == ' ' || w->back() == ' ' || w->find(',') != std::string::npos) {
      fault(at(n), "a word is 1 to 30 characters without a comma and without blanks at its ends");
    } else {
      for (std::size_t j = 0; j < sign_words_.size(); ++j)
        if (sign_words_[j] == *w)
          fault(at(n), "\"" + *w + "\" is the word of sign " + std::to_string(j + 1) +
                           " too; each sign has a word of its own");
      word = *w;
    }
  } else if (!t.get("word")) {
    fault(at(t), which + " has no word; give it one, as in word = \"FLAT\"");
  }
  sign_words_.push_back(word);
  sign.word = out_.keep(word);
  if (const toml::node* n = t.get("also")) read_also(*n, word, sign);

  // The shape table, in the order of the file.
  std::vector<std::pair<const toml::key*, const toml::node*>> rows;
  for (const auto& [key, value] : t) {
    // These three are read by name elsewhere in this method; what is left over has to be a hand
    // shape.
    if (key == "word" || key == "steps" || key == "also") continue;
    const auto n = shape_named(key.str());
    if (!n) {
      fault(at(key), "unknown key " + std::string(key.str()) + " in " + which +
                         "; a sign has word, also, steps and its hand shapes HAND_A to HAND_L");
      continue;
    }
    if (!is_hand(*n)) {
      fault(at(key), std::string(key.str()) +
                         (*n >= LETTER_A ? " is a letter's hand" : " is a figure string") +
                         ", whose text is fixed; a sign's own shapes are HAND_A to HAND_L");
      continue;
    }
    rows.emplace_back(&key, &value);
  }
  // A toml++ table runs in the order of its keys, not of the file. The file's order counts, since
  // a joined shape such as HAND_C = ["HAND_A", "HAND_B"] takes the values its parts have when its
  // row is reached.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const auto& p = a.first->source().begin;
    const auto& q = b.first->source().begin;
    return p.line != q.line ? p.line < q.line : p.column < q.column;
  });
  std::vector<where> shape_at;
  std::vector<std::vector<where>> shape_part_at;
  // sign.shapes, shape_at and shape_part_at grow together at the bottom of this loop; a row
  // skipped on the way is added to none of them, so one index fits all three.
  for (const auto& [key, value] : rows) {
    shape_entry e{*shape_named(key->str()), {}};
    std::vector<where> part_at;
    if (const auto* s = value->as_string()) {
      const std::vector<where> pos = positions(*s, s->get());
      if (s->get().size() > limits::most_text) {
        fault(at(*s), std::string(key->str()) + " is " + std::to_string(s->get().size()) +
                          " characters long; a shape holds at most " +
                          std::to_string(limits::most_text));
        continue;
      }
      check_draw_text(s->get(), pos, 0, true);
      e.value.emplace_back(out_.keep(s->get()));
      part_at.push_back(at(*s));
    } else if (const auto* a = value->as_array(); a && !a->empty() && a->size() <= 16) {
      for (const toml::node& p : *a) {
        const auto* part = p.as_string();
        if (!part) {
          fault(at(p),
                "a joined shape lists shape names and texts in quotes, as in [\"HAND_A\", "
                "\"HAND_B\"]");
          continue;
        }
        // Inside a list a text that is exactly a shape's name means that shape, and anything else
        // is draw text. A single text outside a list is not looked up and is draw text in each
        // case.
        if (const auto n = shape_named(part->get())) {
          e.value.emplace_back(*n);
        } else {
          if (part->get().size() > limits::most_text) {
            fault(at(*part),
                  "a text of at most " + std::to_string(limits::most_text) + " characters");
            // Leaves before part_at gets its entry, because the part was not added to e.value
            // either.
            continue;
          }
          check_draw_text(part->get(), positions(*part, part->get()), 0, true);
          e.value.emplace_back(out_.keep(part->get()));
        }
        part_at.push_back(at(p));
      }
    } else {
      fault(at(*value), std::string(key->str()) +
                            " must be a draw text in quotes, or 1 to 16 shapes and "
                            "texts joined, as in [\"HAND_A\", \"HAND_B\"]");
      continue;
    }
    sign.shapes.push_back(std::move(e));
    shape_at.push_back(at(*key));
    shape_part_at.push_back(std::move(part_at));
  }

  const toml::node* steps = t.get("steps");
  const auto* a = steps ? steps->as_array() : nullptr;
  if (!a || a->empty() || a->size() > static_cast<std::size_t>(limits::most_steps)) {
    fault(steps ? at(*steps) : at(t),
          which + " needs its steps: a list of 1 to " + std::to_string(limits::most_steps) +
              " steps, as in steps = ['head', 'draw \"C0M150,140C3X\" HAND_A']");
    // Kept without steps, so that the signs after it keep their numbers.
    out_.lesson.signs.push_back(std::move(sign));
    return;
  }
  std::vector<step_reading> read;
  int number = 0;
  for (const toml::node& e : *a) {
    // Counts a faulty step too, since a repeat names steps by their place in the list.
    ++number;
    const auto* s = e.as_string();
    if (!s) {
      fault(at(e), "a step is a text in quotes, as in 'pause 1'");
      continue;
    }
    if (auto r = read_step(e, s->get(), number)) read.push_back(std::move(*r));
  }
  // With a step missing, the numbers in the repeats would point at the wrong rows and the checks
  // would tell faults that are not in the file, so they wait until each step can be read.
  if (read.size() == a->size()) {
    for (const step_reading& r : read) sign.steps.push_back(r.s);
    check_sign_steps(sign, shape_at, shape_part_at, read, at(t));
  }
  out_.lesson.signs.push_back(std::move(sign));
}

// A draw text is refused where the interpreter would pass over something, and for nothing
// else; a shape's own text cannot run another shape.
void reader::check_draw_text(std::string_view text, const std::vector<where>& pos,
                             std::size_t offset, bool in_shape) {
  check_draw_pieces({macro_piece(text)}, {offset}, pos, in_shape);
}

// The texts and shapes of one draw as the interpreter reads them, one after another; `starts`
// says where each begins in `pos`. The first fault of each text is told.
void reader::check_draw_pieces(const std::vector<macro_piece>& pieces,
                               const std::vector<std::size_t>& starts,
                               const std::vector<where>& pos, bool in_shape) {
  // Lets draw_reader go through the joined pieces and turns each command it would skip into a
  // message. `told` keeps it to one fault a piece, as what follows a first slip is often only its
  // consequence.
  const std::size_t count = pieces.size();
  auto literal_of = [&](draw_place p) {
    return p.piece < count ? pieces[p.piece].literal() : std::string_view();
  };
  // Turns a piece and an offset into a place in the file. A place beyond the last piece becomes
  // the end of that piece, and the min keeps the index inside `pos`.
  auto here = [&](draw_place p) {
    const std::size_t k = p.piece < count ? starts[p.piece] + p.at
                                          : starts[count - 1] + pieces[count - 1].literal().size();
    return pos[std::min(k, pos.size() - 1)];
  };
  // When the wanted place lies at or past the end of its text there is no character to show, so
  // the message says that the text ends.
  auto expected = [&](draw_place p, const std::string& what) {
    if (p.at < literal_of(p).size())
      fault(here(p), what + ", not " + shown(literal_of(p), p.at));
    else
      fault(here(p), what + ", but the text ends");
  };
  std::vector<bool> told(count, false);
  draw_reader r(pieces.data(), pieces.data() + count);
  for (draw_command c; r.next(c);) {
    if (c.op != draw_op::skipped || told[c.at.piece]) continue;
    told[c.at.piece] = true;
    switch (c.fault) {
      case draw_fault::none:
        break;
      case draw_fault::unknown:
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
        // An X is judged by where it stands. In a shape's own text it is refused; with more of the
        // same text after it, the shape name was probably written inside the quotes; at the end of
        // its text it is left to read_step, which looks at the part that follows.
        if (in_shape) {
          fault(here(c.at),
                "a shape's text cannot run another shape (X); join shapes as [\"HAND_A\", "
                "\"HAND_B\"]");
        } else if (c.wanted.piece == c.at.piece && c.wanted.at < literal_of(c.at).size()) {
          fault(here(c.at),
                "X runs the shape named after the text, as in \"C0M150,140C3X\" HAND_A; "
                "end the text after X");
        } else {
          told[c.at.piece] = false;  // an X that ends its text: the draw says what it lacks
        }
        break;
    }
  }
}

// The parts of a draw: texts in double quotes and shape names, as the step tables write them.
std::vector<text_part> reader::read_parts(const std::vector<token>& tokens, std::size_t first,
                                          const std::vector<where>& pos,
                                          std::vector<where>& part_at) {
  std::vector<text_part> parts;
  for (std::size_t k = first; k < tokens.size(); ++k) {
    const token& t = tokens[k];
    // Noted before the token is judged, so a refused token leaves part_at longer than parts.
    // read_step compares the two sizes before it uses them side by side.
    part_at.push_back(pos[t.at]);
    if (t.quoted) {
      if (t.text.size() > limits::most_text) {
        fault(pos[t.at],
              "a draw text holds at most " + std::to_string(limits::most_text) + " characters");
        continue;
      }
      // Kept as a copy because the token is a view into the parsed TOML, which is gone when read()
      // returns.
      parts.emplace_back(out_.keep(t.text));
      continue;
    }
    if (const auto n = shape_named(t.text)) {
      parts.emplace_back(*n);
    } else {
      fault(pos[t.at],
            "unknown shape " + std::string(t.text) +
                "; a draw names HEAD, TORSO, HEAD_ANGRY, HEAD_SAD, TORSO_HIGH, TORSO_MID, HAND_A "
                "to HAND_L or LETTER_A to LETTER_Z, and gives its texts in double quotes");
    }
  }
  return parts;
}

// Splits the text into tokens, takes the first as the verb and reads the rest by its rules. An
// empty result goes with at least one fault told. `number` is the step's place in its list, from
// 1, and bounds what a repeat may name.
std::optional<reader::step_reading> reader::read_step(const toml::node& n, std::string_view text,
                                                      int number) {
  const std::vector<where> pos = positions(n, text);
  // Tokens: words and numbers between blanks, and texts in double quotes.
  std::vector<token> tokens;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      // Step texts have no escape for a double quote: the next one closes the text. A quote also
      // ends a word, so draw"X" is read as two tokens.
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) {
        fault(pos[i], "this text has no closing \"");
        return std::nullopt;
      }
      tokens.push_back({text.substr(i + 1, end - i - 1), i + 1, true});
      i = end + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '"') ++i;
    tokens.push_back({text.substr(start, i - start), start, false});
  }
  // Starts out as a head step, which is why the head verb can return it unchanged. pos[0] exists
  // for an empty text too.
  step_reading r{step{action::head, {}}, {}, pos[0]};
  if (tokens.empty()) {
    fault(pos[0], "an empty step; a step is head, draw, pause, set, repeat or circle");
    return std::nullopt;
  }
  const std::string_view verb = tokens[0].text;
  r.at = pos[tokens[0].at];
  const std::size_t args = tokens.size() - 1;
  // from_chars stops at the first character that is no digit, so "2x" is caught by asking that it
  // reach the end of the token. A number too big for a long fails through its error code.
  auto number_at = [&](std::size_t k, long& v) {
    const token& t = tokens[k];
    if (t.quoted) return false;
    const auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
    return res.ec == std::errc() && res.ptr == t.text.data() + t.text.size();
  };
  if (verb == "head") {
    if (args) {
      fault(pos[tokens[1].at], "head takes nothing after it");
      return std::nullopt;
    }
    return r;
  }
  if (verb == "draw") {
    if (!args) {
      fault(r.at, "draw needs its text, as in 'draw \"C0M150,140C3X\" HAND_A'");
      return std::nullopt;
    }
    // The three checks that follow add faults on their own; comparing the count at the end shows
    // whether one of them did.
    const std::size_t before = out_.faults.size();
    r.s = step{action::draw, read_parts(tokens, 1, pos, r.part_at)};
    {
      // A shape's text is checked where it is given: here it stands for any.
      static const std::string a_shape;
      std::vector<macro_piece> pieces;
      std::vector<std::size_t> starts;
      for (std::size_t k = 1; k < tokens.size(); ++k) {
        if (tokens[k].quoted)
          pieces.emplace_back(tokens[k].text);
        else
          pieces.emplace_back(a_shape);
        starts.push_back(tokens[k].at);
      }
      check_draw_pieces(pieces, starts, pos, false);
    }
    // A shape runs at the X that ends the text before it, or is the whole text.
    const std::vector<text_part>& parts = r.s.text;
    // Blanks after the X are allowed, and a small x counts as well.
    auto ends_in_x = [&](std::size_t j) {
      if (j >= parts.size() || !parts[j].literal) return false;
      const std::string_view lit(parts[j].literal);
      const auto last = lit.find_last_not_of(' ');
      return last != std::string_view::npos && (lit[last] == 'X' || lit[last] == 'x');
    };
    // The rule looks at neighbours: "C3X" TORSO is good, "C3" TORSO is a fault at TORSO, TORSO
    // alone is good, and in "X" HAND_A HAND_B the second shape is at fault because no text comes
    // before it. With parts missing the neighbours would be false ones, so then the loop does not
    // run.
    for (std::size_t j = 0; j < parts.size() && parts.size() == r.part_at.size(); ++j) {
      if (ends_in_x(j) && (j + 1 == parts.size() || parts[j + 1].literal))
        fault(r.part_at[j],
              "the X at the end of this text needs a shape after it, as in \"C0M150,140C3X\" "
              "HAND_A");
      if (!parts[j].literal && parts.size() > 1 && (j == 0 || !ends_in_x(j - 1)))
        fault(r.part_at[j], std::string(shape_name_text(parts[j].shape)) +
                                " must follow a text that ends in X, as in \"C0M150,140C3X\" "
                                "HAND_A, or stand alone");
    }
    if (out_.faults.size() != before) return std::nullopt;
    return r;
  }
  if (verb == "pause") {
    double s = 0;
    const token* t = args == 1 ? &tokens[1] : nullptr;
    const bool read = t && !t->quoted && read_decimal(t->text, s);
    if (!read) {
      fault(args ? pos[tokens[1].at] : r.at, "pause needs its seconds, as in 'pause 1'");
      return std::nullopt;
    }
    // Zero is refused here, unlike in seconds(): a pause step that does not wait has no use.
    if (!(s > 0 && s <= limits::most_pause)) {
      fault(pos[tokens[1].at], "a pause lasts more than 0 and at most " +
                                   number_text_of(limits::most_pause) + " seconds");
      return std::nullopt;
    }
    r.s = pause(s);
    return r;
  }
  if (verb == "set" || verb == "circle") {
    const bool circle = verb == "circle";
    if (!args || (circle && args != 1)) {
      // With arguments present this branch is reached only by a circle with two or more, so
      // tokens[2] exists and is the first one too many.
      fault(args ? pos[tokens[2].at] : r.at, circle
                                                 ? "circle moves one shape, as in 'circle HAND_A'"
                                                 : "set names shapes, as in 'set HAND_C HAND_D'");
      return std::nullopt;
    }
    r.s = step{circle ? action::circle : action::set, {}};
    for (std::size_t k = 1; k < tokens.size(); ++k) {
      const auto s = tokens[k].quoted ? std::nullopt : shape_named(tokens[k].text);
      // Figure strings and letters are refused too, as their texts are not the sign's to assign or
      // move.
      if (!s || !is_hand(*s)) {
        fault(pos[tokens[k].at], std::string(verb) + " names hand shapes, HAND_A to HAND_L");
        return std::nullopt;
      }
      r.s.shapes.push_back(*s);
      r.part_at.push_back(pos[tokens[k].at]);
    }
    return r;
  }
  if (verb == "repeat") {
    // repeat FIRST-LAST PASSES passes
    long first = 0, last = 0, passes = 0;
    bool ok =
        args == 3 && !tokens[1].quoted && (tokens[3].text == "passes" || tokens[3].text == "pass");
    if (ok) {
      const std::string_view range = tokens[1].text;
      const std::size_t dash = range.find('-');
      // For "3-8" the first number must stop exactly at the dash and the second at the end.
      // from_chars also stops there when it finds nothing to read, so "-8" and "3-" are refused by
      // asking for something on both sides of the dash.
      ok = dash != std::string_view::npos &&
           std::from_chars(range.data(), range.data() + dash, first).ptr == range.data() + dash &&
           dash > 0 &&
           std::from_chars(range.data() + dash + 1, range.data() + range.size(), last).ptr ==
               range.data() + range.size() &&
           dash + 1 < range.size() && number_at(2, passes);
    }
    if (!ok) {
      fault(r.at, "a repeat reads 'repeat FIRST-LAST PASSES passes', as in 'repeat 3-8 2 passes'");
      return std::nullopt;
    }
    // The last step must come before the repeat itself: step 9 may repeat 3-8 but not 3-9.
    // walk_steps follows a repeat only if it closes such a run.
    if (first < 1 || first > last || last >= number) {
      fault(pos[tokens[1].at], "the repeat must close a run of the steps before it: steps 1 to " +
                                   std::to_string(number - 1) + ", the first not after the last");
      return std::nullopt;
    }
    if (passes < 1 || passes > limits::most_passes) {
      fault(pos[tokens[2].at],
            "a repeat makes 1 to " + std::to_string(limits::most_passes) + " passes");
      return std::nullopt;
    }
    r.s = repeat(static_cast<int>(first), static_cast<int>(last), static_cast<int>(passes));
    return r;
  }
  fault(r.at, "unknown step " + std::string(verb) +
                  "; a step is head, draw, pause, set, repeat or circle");
  return std::nullopt;
}

// What a sign asks of the player: shapes assigned before they are drawn, a shape only after
// the X that runs it, and no more drawing and time than a learner can wait for.
void reader::check_sign_steps(const sign_script& sign, const std::vector<where>& shape_at,
                              const std::vector<std::vector<where>>& shape_part_at,
                              const std::vector<step_reading>& steps, where sign_at) {
  // Goes over the steps twice. The first time takes them once each, as written, to see that shapes
  // have values when they are used; the second follows the repeats with walk_steps to add up
  // drawing and time. Figure strings and letters have their text from the start, hands do not.
  std::array<bool, shape_name_count> assigned{}, in_table{};
  std::array<long, shape_name_count> length{};
  for (int n = 0; n < shape_name_count; ++n)
    if (const char* f = figure_string(static_cast<shape_name>(n))) {
      assigned[static_cast<std::size_t>(n)] = true;
      length[static_cast<std::size_t>(n)] = static_cast<long>(std::strlen(f));
    }
  // A shape named by some set step gets its value when that step runs, not before the first step,
  // the same split that script_player::run makes.
  auto named_by_set = [&](shape_name n) {
    for (const step& s : sign.steps)
      if (s.what == action::set && std::find(s.shapes.begin(), s.shapes.end(), n) != s.shapes.end())
        return true;
    return false;
  };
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
    // Marked even when one of its parts had no value, so that the cause is told once and not again
    // at each draw of the joined shape.
    assigned[e.name] = true;
    length[e.name] = std::min(total, limits::most_drawing + 1);
  };
  for (std::size_t row = 0; row < sign.shapes.size(); ++row) {
    const shape_name n = sign.shapes[row].name;
    if (in_table[n]) fault(shape_at[row], std::string(shape_name_text(n)) + " is given twice");
    in_table[n] = true;
  }
  // Assigned in table order: HAND_C joined from HAND_A has to stand below HAND_A, unless a set
  // step assigns it later.
  for (std::size_t row = 0; row < sign.shapes.size(); ++row)
    if (!named_by_set(sign.shapes[row].name)) assign(row);

  // Goes false when a step lacks a value, a table row or the circle; the totals below would then
  // mean nothing and are not worked out.
  bool shapes_ok = true;
  // Looking at each step once is enough, repeats aside: a shape that has a value does not lose it,
  // so a later pass cannot lack what the first one had.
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
          // The value is taken at this moment, from the parts as they stand after the steps before
          // it.
          assign(static_cast<std::size_t>(row - sign.shapes.begin()));
        }
        break;
      case action::circle:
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
    // Cut just above the limit: still too much to pass, but small enough that shapes joined from
    // joined shapes, sixteen parts each, cannot grow past what a long holds.
    return std::min(total, limits::most_drawing + 1);
  };
  for (const shape_entry& e : sign.shapes)
    if (!named_by_set(e.name)) len[e.name] = value_length(e);
  long head_length = 0;
  for (const auto& texts : out_.lesson.draw_head.texts)
    for (const text_part& p : texts)
      head_length += p.literal ? static_cast<long>(std::strlen(p.literal)) : len[HEAD];
  // The circle and the head are the lesson's, the same for each sign, so their costs are worked
  // out once before the walk.
  const circle_parameters& c = out_.lesson.circle;
  // Counts the steps across the diameter, both ends included, once for each half: radius 10 with
  // step 5 gives 2 * (20 / 5 + 1) = 10, radius 5 with step 1 gives 22.
  const long circle_points = c.radius >= 1 ? 2 * (2 * c.radius / c.step + 1) : 0;
  long steps_run = 0, drawing = 0;
  double seconds_taken = 0;
  // Returning false ends the walk at the first limit passed. That matters with nested repeats,
  // whose passes multiply: ten passes round ten others run the inner steps a hundred times.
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
        // The new length counts from the next draw on, so a sign that swaps a short shape for a
        // long one is measured as it runs.
        for (shape_name n : s.shapes)
          for (const shape_entry& e : sign.shapes)
            if (e.name == n) len[n] = value_length(e);
        break;
      case action::repeat:
        break;
      case action::circle:
        // A shape of 20 characters with 10 points comes to 10 * 2 * (20 + 30) + 20 = 1020. The
        // last term is the closing draw from the centre.
        drawing += circle_points * 2 * (len[s.shapes[0]] + 30) + len[s.shapes[0]];
        seconds_taken += static_cast<double>(circle_points) * c.hold;
        break;
    }
    return steps_run <= limits::most_steps_run && drawing <= limits::most_drawing &&
           seconds_taken <= limits::most_sign_seconds;
  });
  // The sign is added to the lesson after this check, hence the 1. Of the three limits only the
  // first one passed is told.
  const std::string which = "sign " + std::to_string(out_.lesson.signs.size() + 1);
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

// ---- Writing ------------------------------------------------------------------------------

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c == 127) {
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
  // A single-quoted TOML string has no escapes, so it cannot hold a single quote or a control
  // character; a step with one of those is written with toml_string instead.
  const bool plain = std::all_of(step.begin(), step.end(), [](char c) {
    return c != '\'' && printable(static_cast<unsigned char>(c));
  });
  return plain ? "'" + step + "'" : toml_string(step);
}

// The counterpart of read_parts: texts in double quotes, shapes by name, a blank between them, as
// in "X" HEAD.
std::string parts_text(const std::vector<text_part>& parts) {
  std::string out;
  for (const text_part& p : parts) {
    if (!out.empty()) out += ' ';
    if (p.literal)
      out += "\"" + std::string(p.literal) + "\"";
    else if (const char* n = shape_name_text(p.shape))
      out += n;
  }
  return out;
}

// The counterpart of read_step; a repeat of steps 3 to 8 with two passes becomes repeat 3-8 2
// passes. A new action needs a case here as well as a verb there. The switch has no default, so a
// compiler can warn of one left out.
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

// Compares characters and not pointers, since equal texts of two lessons lie in different places.
// A null pointer counts as an empty text, as it does in lesson_file_text.
bool same_text(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool same_parts(const std::vector<text_part>& a, const std::vector<text_part>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // First asks that both parts be texts or both be shapes; the shape field is compared only
    // where neither has a text.
    if (!a[i].literal != !b[i].literal) return false;
    if (a[i].literal ? !same_text(a[i].literal, b[i].literal) : a[i].shape != b[i].shape)
      return false;
  }
  return true;
}

bool same_head(const head_form& a, const head_form& b) {
  return a.texts.size() == b.texts.size() &&
         std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), same_parts);
}

// Compares all fields whatever the action is, so two pauses that differ only in an unused field
// count as different.
bool same_step(const step& a, const step& b) {
  return a.what == b.what && same_parts(a.text, b.text) && a.seconds == b.seconds &&
         a.first == b.first && a.last == b.last && a.passes == b.passes && a.shapes == b.shapes;
}

bool same_sign(const sign_script& a, const sign_script& b) {
  auto same_entry = [](const shape_entry& x, const shape_entry& y) {
    return x.name == y.name && same_parts(x.value, y.value);
  };
  // The std::equal calls that take three iterators read as many entries of b as a has, so the
  // sizes must be compared before them. The call for `also` takes both ends and compares the
  // lengths itself.
  return same_text(a.word, b.word) && a.shapes.size() == b.shapes.size() &&
         std::equal(a.shapes.begin(), a.shapes.end(), b.shapes.begin(), same_entry) &&
         a.steps.size() == b.steps.size() &&
         std::equal(a.steps.begin(), a.steps.end(), b.steps.begin(), same_step) &&
         std::equal(a.also.begin(), a.also.end(), b.also.begin(), b.also.end(), same_text);
}

}  // namespace

// The reader is gone after its line; what the lesson points to lies in *out. Faults are found in
// the order of the checks, so they are sorted by place, and the stable sort keeps those at one
// place in the order they were found.
std::unique_ptr<lesson_file> read_lesson_file(std::string_view text) {
  auto out = std::make_unique<lesson_file>();
  reader(text, *out).read();
  std::stable_sort(out->faults.begin(), out->faults.end(),
                   [](const lesson_fault& a, const lesson_fault& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // A file of a hundred thousand slips is answered in a screenful.
  constexpr std::size_t most_faults = 100;
  // With 250 faults the first 100 stay, and one more line at the place of the 101st says that 150
  // follow.
  if (out->faults.size() > most_faults) {
    const lesson_fault next = out->faults[most_faults];
    const std::size_t more = out->faults.size() - most_faults;
    out->faults.resize(most_faults);
    out->faults.push_back(
        {next.line, next.column, "and " + std::to_string(more) + " faults more from here on"});
  }
  return out;
}

// On false `why` says what happened, worded to follow a file's name, and `text` may hold a part of
// the file. With files_only anything but a regular file is refused.
bool read_lesson_text(const std::string& path, std::string& text, std::string& why,
                      bool files_only) {
  text.clear();
  // Not blocked in the open by a pipe without a writer; told from a file by what is opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (files_only ? O_NONBLOCK : 0));
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // Closes the descriptor on each way out, the early returns included.
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } close_it{fd};
  struct stat st {};
  // Pipes and devices are read as they come: the bound below ends an endless one.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    why = "cannot be read: it is a folder";
    return false;
  }
  // st starts as zeros, so if fstat failed the mode is not that of a regular file and the path is
  // refused here.
  if (files_only && !S_ISREG(st.st_mode)) {
    why = "not read: not a file (a pipe, a device)";
    return false;
  }
  // O_NONBLOCK was wanted only so that the open would not wait; it is taken off again before
  // reading.
  if (files_only) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read is no error, and the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Tested after each piece, so at most one buffer more than the limit is held, and a device
    // that does not end is given up here.
    if (text.size() > limits::most_bytes) {
      why = "the file is longer than " + std::to_string(limits::most_bytes) +
            " bytes (1 MB); a lesson file holds at most that";
      return false;
    }
  }
  return true;
}

// The result is not null: a file that cannot be read gives a lesson with one fault at 1:1, which
// callers print like any other. The name is set here because no reader ran to do it.
std::unique_ptr<lesson_file> load_lesson_file(const std::string& path) {
  std::string text, why;
  if (!read_lesson_text(path, text, why)) {
    auto out = std::make_unique<lesson_file>();
    out->lesson.name = "";
    out->faults.push_back({1, 1, std::move(why)});
    return out;
  }
  return read_lesson_file(text);
}

// The form file:line:column: message is the one compilers use, which many editors can jump by.
std::string fault_line(std::string_view file, const lesson_fault& fault) {
  return file_name_text(file) + ":" + std::to_string(fault.line) + ":" +
         std::to_string(fault.column) + ": " + fault.message;
}

// Writes fields out even when they hold their defaults, the circle excepted, and null texts as "".
// The order of the fields is free for the reader, but that of the shapes inside a sign is not.
std::string lesson_file_text(const lesson_description& l) {
  std::string out;
  out += "# The lesson " + std::string(l.name ? l.name : "") +
         " of KOLVARI for Theater. docs/lesson-files.md tells the format.\n";
  out += "format = " + std::to_string(lesson_file_format) + "\n";
  out += "name = " + toml_string(l.name ? l.name : "") + "\n";
  out += "word_count = " + std::to_string(l.word_count) + "\n";
  out += "words = " + toml_string(l.words ? l.words : "") + "\n";
  out += "legend_lines = [\n";
  for (const legend_line& line : l.legend_lines)
    out += "  { row = " + std::to_string(line.row) + ", column = " + std::to_string(line.column) +
           ", text = " + toml_string(line.text ? line.text : "") + " },\n";
  out += "]\n";
  out += "hint_line = " + toml_string(l.hint_line ? l.hint_line : "") + "\n";
  out += "return_program = " + toml_string(l.return_program ? l.return_program : "") + "\n";
  out += "retry_pause = " + number_text_of(l.retry_pause) + "\n";
  out += std::string("practice_only = ") + (l.practice_only ? "true" : "false") + "\n";
  const char* head = nullptr;
  // Compared by content, since the lesson holds a copy of the form. A form that equals none of the
  // named ones is written as a list of draw steps, which read_head takes as well.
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
  // A circle equal to the default is left out, and read() gives a lesson without the field that
  // same default.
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
    // In table order, because read_sign takes the rows by their place in the file and a joined
    // shape must come after its parts.
    for (const shape_entry& e : s.shapes) {
      const char* name = shape_name_text(e.name);
      if (!name) continue;
      out += std::string(name) + " = ";
      // Only a lone draw text is written without brackets. A lone shape keeps them, as in
      // ["HAND_A"], because the reader takes a bare text for draw commands and does not look it up
      // as a name.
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
      rows.push_back(step_string(step_text(st)) + ",");
      width = std::max(width, rows.back().size());
    }
    // From ten steps on the numbers take two places, so that 9 and 10 line up.
    const int digits = s.steps.size() >= 10 ? 2 : 1;
    out += "steps = [\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "# %*zu", digits, i + 1);
      // Pads to the longest row plus two blanks; width is the greatest size, so the subtraction
      // cannot go below zero.
      out += "  " + rows[i] + std::string(width + 2 - rows[i].size(), ' ') + number + "\n";
    }
    out += "]\n";
  }
  return out;
}

// FLAT and DROP give " FLAT,DROP", the same text read() makes from the signs when the words field
// is left out. An empty list gives a single blank.
std::string word_list_text(const std::vector<std::string>& words) {
  std::string out = " ";
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
  return out;
}

// Fills each line with as many entries as 40 columns hold; the 1 added in the test is the colon
// between two entries. Each line is then centred on a row of its own, rows 1, 3, 5 and so on:
// "1=FLAT:2=DROP" has 13 characters and starts in column (40 - 13) / 2 + 1 = 14. An entry longer
// than a line is cut.
std::vector<legend_text> legend_of_words(const std::vector<std::string>& words) {
  constexpr std::size_t columns = 40;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string entry = std::to_string(i + 1) + "=" + words[i];
    if (!lines.empty() && lines.back().size() + 1 + entry.size() <= columns)
      lines.back() += ":" + entry;
    else
      lines.push_back(entry.substr(0, columns));
  }
  std::vector<legend_text> out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.push_back({static_cast<int>(2 * i + 1),
                   static_cast<int>((columns - lines[i].size()) / 2 + 1), lines[i]});
  return out;
}

std::string lesson_step_text(const step& s) {
  return step_text(s);
}

// Compares by content what a lesson file carries; title, menu_lines, teaches and annex_place are
// not looked at. The doubles are compared exactly, which holds after writing and reading because
// number_text_of gives a text that reads back as the same number.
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
         a.circle.hold == b.circle.hold && a.circle.three_texts == b.circle.three_texts;
}

// The text is part of the program, so a fault in it is a mistake in the build and not something a
// user can mend: all faults are printed and the program aborts. A caller that gets a result has a
// lesson without faults.
std::unique_ptr<lesson_file> read_built_in_lesson(std::string_view text, std::string_view file) {
  auto read = read_lesson_file(text);
  if (!read->faults.empty()) {
    for (const lesson_fault& f : read->faults)
      std::fprintf(stderr, "%s\n", fault_line(file, f).c_str());
    // The file name is a view that need not end in a null byte, so its length is passed along with
    // it.
    std::fprintf(stderr, "kolvari: the built-in lesson %.*s has faults\n",
                 static_cast<int>(file.size()), file.data());
    std::abort();
  }
  return read;
}

}  // namespace kolvari
