// Reading a lesson file: the TOML text, where each byte of it stands, and its fields.
#include <fcntl.h>
#include <sys/stat.h>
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
#include "lesson/lesson_file.h"
#include "lesson/lesson_file_parts.h"
#include "runtime/draw_reader.h"
#include "runtime/key_script.h"
#include "runtime/services.h"
#include "runtime/toml_safe.h"

namespace kolvari {

// The lesson's fields are plain character pointers, so a text must live somewhere for as long as
// the lesson does. It is stored in the lesson_file first, and the pointer handed back is into that
// store; it is good only while the lesson_file exists.
const char* lesson_file::keep(std::string_view text) {
  texts_.emplace_front(text);
  return texts_.front().c_str();
}

namespace lesson_files {

// Compares with the text of every shape in turn, exact in case and length. It counts on the
// enumerators running from 0 to shape_name_count - 1 without gaps. A name that matches none gives
// nullopt, which callers use to tell a shape name from a draw text or an unknown key.
std::optional<shape_name> shape_named(std::string_view text) {
  for (int n = 0; n < shape_name_count; ++n)
    if (text == shape_name_text(static_cast<shape_name>(n))) return static_cast<shape_name>(n);
  return std::nullopt;
}

// A range test on the order of the enumerators, both ends included. Moving or inserting an
// enumerator between the two changes which shapes a sign may define and which ones set and circle
// accept.
bool is_hand(shape_name n) {
  return n >= HAND_A && n <= CIRCLE_SHAPE;
}

// A character as a message shows it.
std::string shown(std::string_view text, std::size_t i) {
  // Taken as unsigned, so that a byte of 128 or more does not turn negative where char is signed
  // and pass for a control character below.
  const auto c = static_cast<unsigned char>(text[i]);
  if (c >= 33 && c <= 126) return std::string("'") + static_cast<char>(c) + "'";
  if (c == ' ') return "a blank";
  char out[40];
  // Only 0 to 31 and 127 get here: a tab is shown as "the control character 09". Bytes from 128 up
  // are parts of a longer character, so they are described and not printed.
  if (c < 128) {
    std::snprintf(out, sizeof out, "the control character %02X", c);
    return out;
  }
  return "a character outside ASCII";
}

// The shortest decimal that reads back as the same number, without an exponent where one
// is not needed.
std::string number_text_of(double v) {
  // Tries one more digit at a time until the text reads back as the same double; 17 significant
  // digits are enough for any finite one.
  char buf[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    // 30 with one digit prints as "3e+01", which reads back as 30 but holds an exponent, so the
    // loop goes on and two digits give "30". At 17 digits the exponent is accepted, as nothing
    // longer is tried.
    if (std::strtod(buf, nullptr) == v && (digits == 17 || !std::strchr(buf, 'e'))) break;
  }
  return buf;
}

// The blank counts as printable; a tab, a line end and every byte of a character outside ASCII do
// not.
bool printable(unsigned char c) {
  return c >= 32 && c <= 126;
}

// Dotted keys and table headers nest tables, and the parser goes into nesting by recursion:
// bounded before it reads, by the dots outside strings and comments on one line.
constexpr int most_dots_per_line = 64;

// A small scanner that knows just enough TOML to skip comments and strings. It stops at the first
// dot over the bound and gives that dot's place; read() calls it before the parser and goes no
// further when it finds one.
std::optional<lesson_fault> too_many_dots(std::string_view text) {
  int line = 1, column = 1, dots = 0;
  std::size_t i = 0;
  auto step = [&] {
    // A new line starts the count of dots afresh. Bytes of the form 10xxxxxx continue a UTF-8
    // character and do not move the column, so columns count characters and not bytes.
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
    // The line end itself is left for the next turn of the loop, where step() resets the count of
    // dots.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') step();
      continue;
    }
    // Each dot outside strings and comments counts, also the one in a decimal: 65 numbers such as
    // 0.5 on one line go over the bound as 65 nested keys do.
    if (c == '.' && ++dots > most_dots_per_line)
      return lesson_fault{line, column,
                          "more than " + std::to_string(most_dots_per_line) +
                              " dots outside quotes on one line; keys of a lesson file nest a few "
                              "deep at most"};
    if (c != '"' && c != '\'') {
      step();
      continue;
    }
    // Tells """ and ''' from a single quote. An empty "" is not triple: one step passes the first
    // quote, and the loop below finds the second at once as the closing one.
    const bool triple = text.substr(i, 3) == std::string(3, c);
    for (int k = triple ? 3 : 1; k > 0; --k) step();
    while (i < text.size()) {
      if (text[i] == '\n' && !triple) break;  // the parser reports it
      // A single quote inside a triple-quoted string does not close it; three in a row do.
      if (text[i] == c && (!triple || text.substr(i, 3) == std::string(3, c))) {
        for (int k = triple ? 3 : 1; k > 0; --k) step();
        break;
      }
      // In a double-quoted string the backslash and the character after it are passed together, so
      // that \" does not close the string. Single-quoted strings have no escapes, and a backslash
      // there is an ordinary character.
      if (text[i] == '\\' && c == '"' && i + 1 < text.size()) step();
      step();
    }
  }
  return std::nullopt;
}

// Where each byte of a string's value stands in the file, so that a fault inside a draw text
// points at its character. Escapes are counted as the one character they give.
std::vector<where> reader::positions(const toml::node& n, std::string_view value) const {
  // Scans the string in the file again beside its decoded value and notes a place for each byte of
  // the value. The result has value.size() + 1 entries on every path, so callers may index it with
  // any offset up to and including the end, even for an empty string.
  const where start = at(n);
  // Used wherever the scan can't be matched to the value: each byte then points at the start of
  // the string, which is coarser but still the right string.
  const std::vector<where> fallback(value.size() + 1, start);
  if (static_cast<std::size_t>(start.line) > line_starts_.size()) return fallback;
  std::size_t i = line_starts_[static_cast<std::size_t>(start.line - 1)];
  // Goes from column to byte. After the first byte of a two-byte character the column has moved
  // on, but i stands on the second byte; the loop after this one passes such bytes, so that i ends
  // on the first byte of the character at start.column.
  for (int col = 1; col < start.column && i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++col;
  while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
  if (i >= text_.size()) return fallback;
  const char quote = text_[i];
  if (quote != '"' && quote != '\'') return fallback;
  const bool triple = text_.substr(i, 3) == std::string(3, quote);
  where w = start;
  // Moves the byte index and the place together, by bytes. Every move past this point must go
  // through it, or the places drift from the text.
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
  // TOML drops a line end that comes straight after an opening triple quote, so it is passed
  // without an entry.
  if (triple && i < text_.size() && text_[i] == '\n')
    advance(1);
  else if (triple && text_.substr(i, 2) == "\r\n")
    advance(2);
  std::vector<where> out;
  out.reserve(value.size() + 1);
  while (i < text_.size() && out.size() < value.size()) {
    const char c = text_[i];
    if (quote == '"' && c == '\\') {
      // The place of the backslash, taken before advance moves w: all bytes that an escape gives
      // point there.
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
        // Any other escape, such as \n or \", takes two bytes in the file and gives one in the
        // value.
        out.push_back(here);
        advance(2);
      }
      continue;
    }
    // A carriage return and line feed pair counts as one byte of the value: the first is passed
    // here, and the second gets the entry on the next turn.
    if (triple && c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') {
      advance(1);
      continue;
    }
    out.push_back(w);
    advance(1);
  }
  // The last check on the scan: if it counted differently from the parser, single places can't be
  // relied on, and the start of the string is given for all.
  if (out.size() != value.size()) return fallback;
  out.push_back(w);  // just past the end
  return out;
}

// nullopt means the key is missing or its value was faulted. Only a wrong value is reported here,
// so a caller for whom the key is required asks the table again to tell the two apart.
std::optional<std::string> reader::screen_text(const toml::table& t, std::string_view key,
                                               std::size_t most, const char* example) {
  const auto* v = typed<std::string>(t, key, "a text in quotes", example);
  if (!v) return std::nullopt;
  return screen_value(*v, key, most);
}

// Stops at the first character the screen can't show, so a text in another script gives one fault
// and not one for each byte.
std::optional<std::string> reader::screen_value(const toml::value<std::string>& value,
                                                std::string_view key, std::size_t most) {
  const toml::value<std::string>* v = &value;
  const std::string& s = v->get();
  const std::vector<where> pos = positions(*v, s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (printable(static_cast<unsigned char>(s[i]))) continue;
    fault(pos[i], std::string(key) + " holds " + shown(s, i) +
                      "; the screen shows the letters, digits and signs of ASCII and blanks");
    return std::nullopt;
  }
  // Checked after the characters: by now every byte is ASCII, so the size in bytes is also the
  // number of characters and of screen columns.
  if (s.size() > most) {
    fault(at(*v), std::string(key) + " is " + std::to_string(s.size()) +
                      " characters long; at most " + std::to_string(most) + " fit");
    return std::nullopt;
  }
  return s;
}

// A file that is too long, too deeply nested, not TOML or of another format ends the reading at
// once. Every later fault is only recorded and the reading goes on, so that one run shows the
// writer of a lesson as many of them as it can.
void reader::read() {
  // Must come first: for a text over this bound the constructor left safe_ empty, and the parser
  // would see an empty file.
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
    // The parser saw stand_in where the file has something else, and its message may quote it.
    // Each one, two bytes long, is replaced by words, together with the single quotes around it if
    // it has both. The loop ends because the words put in are plain ASCII.
    for (std::size_t at; (at = why.find(stand_in)) != std::string::npos;) {
      const bool quoted =
          at > 0 && why[at - 1] == '\'' && at + 2 < why.size() && why[at + 2] == '\'';
      why.replace(quoted ? at - 1 : at, quoted ? 4 : 2, "a character outside ASCII");
    }
    fault(from(e.source().begin), "this is not TOML: " + why);
    return;
  }
  const toml::table& top = parsed.table();
  // An unknown key is reported but stops nothing; the known keys are read all the same.
  for (const auto& [key, value] : top)
    if (std::find(std::begin(top_keys), std::end(top_keys), key.str()) == std::end(top_keys))
      fault(at(key), "unknown key " + std::string(key.str()) +
                         "; a lesson has format, name, title, teaches, menu, annex_place, "
                         "word_count, words, legend_lines, hint_line, return_program, retry_pause, "
                         "practice_only, draw_head, circle and signs");

  const toml::node* format = top.get("format");
  if (!format) {
    fault({1, 1}, "no format; a lesson file says which format it is written in: format = 1");
    return;
  }
  // Only a TOML integer will do: 1.0 and "1" give a null pointer here and the same fault as
  // another number.
  const auto* f = format->as_integer();
  if (!f || f->get() != lesson_file_format) {
    fault(at(*format), "this program reads lesson files of format = 1");
    return;
  }

  lesson_description& l = out_.lesson;
  // Set before anything can fail, so that the name is not a null pointer in a lesson that has
  // faults.
  l.name = "";
  if (const auto* name =
          typed<std::string>(top, "name", "a text in quotes", "name = \"SCENERY\"")) {
    check_name(*name, name->get(), "name");
    l.name = out_.keep(name->get());
    const where w = at(*name);
    out_.name_line = w.line, out_.name_column = w.column;
  } else if (!top.get("name")) {
    fault({1, 1}, "no name; a lesson is named as a program is, as in name = \"SCENERY\"");
  }

  // The name has to be read by now, as read_menu measures the first row against the title or,
  // without one, the name.
  read_menu(top);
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
  // Default first, then the file's value: a pause that is missing or faulted leaves the 2 in
  // place.
  l.retry_pause = 2;
  if (const toml::node* r = top.get("retry_pause"))
    if (auto s = seconds(*r, limits::most_pause, "retry_pause")) l.retry_pause = *s;
  l.practice_only = false;
  if (const auto* p = typed<bool>(top, "practice_only", "true or false", "practice_only = false"))
    l.practice_only = p->get();
  l.draw_head = head_form::curtain;
  if (const toml::node* h = top.get("draw_head")) read_head(*h);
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
  // Counted after the signs are read. An entry of signs that is not a table adds nothing, and
  // entries past the most allowed are not read.
  const int n = static_cast<int>(l.signs.size());

  l.word_count = n;
  // The key is only compared and not taken over: with word_count = 7 and six signs there is a
  // fault, and the lesson keeps 6.
  if (const auto* wc = typed<std::int64_t>(top, "word_count", "a whole number", "word_count = 7")) {
    if (wc->get() != n)
      fault(at(*wc), "word_count is " + std::to_string(wc->get()) + ", but the lesson has " +
                         std::to_string(n) + " signs; there is one sign for each word");
  }

  // Without a list of its own, the words are the signs' words in order.
  std::string derived;
  // A blank before the first word and a comma before each later one: FLAT and DROP give "
  // FLAT,DROP", the form a list written in the file has.
  for (const std::string& w : sign_words_) derived += (derived.empty() ? " " : ",") + w;
  l.words = out_.keep(derived);
  if (const toml::node* node = top.get("words")) {
    if (auto w = screen_text(top, "words", 40 * limits::most_signs, "words = \" FLAT,DROP\"")) {
      l.words = out_.keep(*w);
      data_list items(*w);
      // One more than the commas, so " FLAT,DROP" lists 2. This works because a word or an answer
      // may not hold a comma itself.
      const auto listed = static_cast<std::size_t>(std::count(w->begin(), w->end(), ',') + 1);
      if (listed != sign_words_.size()) {
        fault(at(*node), "words lists " + std::to_string(listed) + " words, but the lesson has " +
                             std::to_string(n) +
                             " signs; list the signs' words in order, between commas");
      } else {
        for (std::size_t k = 0; k < listed; ++k) {
          const std::string item = items.read_data_item();
          // An empty entry is a sign whose word was missing or faulted. That has been reported
          // already, and comparing with it would only add a second fault.
          if (item != sign_words_[k] && !sign_words_[k].empty())
            fault(at(*node), "word " + std::to_string(k + 1) + " of words is \"" + item +
                                 "\", but sign " + std::to_string(k + 1) + " is \"" +
                                 sign_words_[k] + "\"; they must be the same");
        }
      }
    }
  }
  // These two come last on purpose: both the signs and the final list of words stand by now, and
  // menu_from_words builds its texts from l.words and l.word_count.
  check_legend();
  menu_from_words();
}

// Fills in what the file says of the menus and leaves title, teaches and menu_lines unset where it
// says nothing or is wrong; menu_from_words supplies those later.
void reader::read_menu(const toml::table& top) {
  lesson_description& l = out_.lesson;
  if (auto t = screen_text(top, "title", 16, "title = \"Scenery\"")) {
    // The test for empty must stay in front, since front() and back() may not be called on an
    // empty string.
    if (t->empty() || t->front() == ' ' || t->back() == ' ')
      fault(at(*top.get("title")), "title must be 1 to 16 characters, no blank at either end");
    else
      l.title = out_.keep(*t);
  }
  if (auto t = screen_text(top, "teaches", 200, "teaches = \"flat, drop\"")) {
    if (t->empty())
      fault(at(*top.get("teaches")),
            "teaches must say what the lesson teaches, as in teaches = \"flat, drop\"");
    else
      l.teaches = out_.keep(*t);
  }
  if (const toml::node* m = top.get("menu")) {
    const auto* a = m->as_array();
    if (!a || a->empty() || a->size() > most_menu_lines) {
      fault(at(*m),
            "menu must be a list of 1 to 3 texts, a row each, as in menu = [\"-flat, drop\"]");
    } else {
      for (const toml::node& line : *a) {
        const auto* text = line.as_string();
        if (!text)
          fault(at(line), "each row of menu is a text in quotes, as in \"-flat, drop\"");
        else if (auto shown_row = screen_value(*text, "a row of menu", most_menu_line))
          l.menu_lines.push_back(out_.keep(*shown_row));
      }
      // The first row stands after the title.
      const std::string_view title = l.title ? l.title : l.name ? l.name : "";
      // The title Scenery has 7 characters and needs 8 with its blank, less than the 10 columns
      // set aside, so the row starts at 13 + 10 = 23 and may be 79 - 23 = 56 long. A title of 10
      // characters or more pushes the row further right.
      const std::size_t first = menu_first_column + std::max<std::size_t>(10, title.size() + 1);
      if (!l.menu_lines.empty() && first + std::strlen(l.menu_lines[0]) > 79)
        fault(at(*a->get(0)), "the first row of menu is " +
                                  std::to_string(std::strlen(l.menu_lines[0])) +
                                  " characters long; after the title, at most " +
                                  std::to_string(79 - first) + " fit");
    }
  }
  if (const auto* p =
          typed<std::int64_t>(top, "annex_place", "a whole number", "annex_place = 7")) {
    // Tested as a 64-bit number, before the cast to int could cut a large value down to one that
    // looks valid.
    if (p->get() < 1 || p->get() > most_annex_place)
      fault(at(*p),
            "annex_place is a number of ANNEX's choices, 1 to " + std::to_string(most_annex_place));
    else
      l.annex_place = static_cast<int>(p->get());
  }
}

// The menus list a lesson that says nothing of it by its name and its words.
void reader::menu_from_words() {
  // Runs for every lesson that gets as far as its signs, but writes only the fields still unset,
  // so it does not replace what the file gave.
  lesson_description& l = out_.lesson;
  std::vector<std::string> words;
  data_list items(l.words ? l.words : "");
  for (int k = 1; k <= l.word_count; ++k) words.push_back(items.read_data_item());
  // Shares the stored text of the name and makes no second copy.
  if (!l.title) l.title = l.name;
  if (l.menu_lines.empty()) {
    std::string line = "-";
    for (std::size_t k = 0; k < words.size(); ++k) {
      std::string word = words[k];
      // Lowers only A to Z. FLAT and DROP become the row "-flat, drop", while teaches below keeps
      // the capitals: "FLAT, DROP".
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      line += (k ? ", " : "") + word;
    }
    // A longer row is cut to its first 47 characters and three dots, 50 in all, which may fall in
    // the middle of a word.
    if (line.size() > most_words_line) line = line.substr(0, most_words_line - 3) + "...";
    l.menu_lines.push_back(out_.keep(line));
  }
  if (!l.teaches) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : ", ") + w;
    l.teaches = out_.keep(line);
  }
}

// A line with a fault is left out and the next one is read. Each line that is kept adds one entry
// to legend_lines and one to legend_at_, so the same index means the same line in both.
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
    // All three fields are fetched before any is tested, so that one pass reports each of them
    // that is wrong.
    const auto* row = typed<std::int64_t>(*t, "row", "a whole number", "row = 1");
    const auto* column = typed<std::int64_t>(*t, "column", "a whole number", "column = 1");
    const auto text = screen_text(*t, "text", 40, "text = \"1=FLAT:2=DROP\"");
    if (!row || !column || !text) {
      // A field of the wrong type was reported when it was fetched; this fault is added only if
      // one of the three is missing altogether.
      if (!t->get("row") || !t->get("column") || !t->get("text"))
        fault(at(e), "a legend line is { row = R, column = C, text = \"...\" }");
      continue;
    }
    if (row->get() < 1 || row->get() > 21) {
      fault(at(*row), "row must be from 1 to 21: row 22 and below hold the hint line");
      continue;
    }
    // The column of the last character is column + size - 1. "1=FLAT:2=DROP" has 13 characters, so
    // column 28 is the last that fits: 28 + 13 - 1 = 40, and the message works it out as 41 - 13.
    if (column->get() < 1 || column->get() + static_cast<std::int64_t>(text->size()) - 1 > 40) {
      fault(at(*column), "the line must fit in the 40 columns of its row: column 1 to " +
                             std::to_string(std::max<std::int64_t>(
                                 1, 41 - static_cast<std::int64_t>(text->size()))) +
                             " for its " + std::to_string(text->size()) + " characters");
      continue;
    }
    out_.lesson.legend_lines.push_back(
        {static_cast<int>(row->get()), static_cast<int>(column->get()), out_.keep(*text)});
    // Recorded only together with the line above it, to keep the two lists in step. The key is
    // known to be there, as its text was read.
    legend_at_.push_back(positions(*t->get("text"), *text));
  }
}

// Takes either the name of a ready form, which is copied into the lesson, or a list of draw steps
// from which a form is built. On a fault with the value as a whole, the curtain set by read()
// stays.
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
    // Numbered 1 for each text, so that a repeat finds no step before it to go back to. Other
    // steps that read well but are not draws are turned away below.
    auto r = read_step(e, s->get(), 1);
    if (!r) continue;
    if (r->s.what != action::draw) {
      fault(r->at, "draw_head holds draw steps only, as in 'draw \"X\" HEAD'");
      continue;
    }
    bool only_head = true;
    // The index serves both lists because read_step returns a draw only without faults, and then
    // each part has its place in part_at.
    for (std::size_t i = 0; i < r->s.text.size(); ++i)
      if (!r->s.text[i].literal && r->s.text[i].shape != HEAD) {
        fault(r->part_at[i], "draw_head can draw only the shape HEAD");
        only_head = false;
      }
    if (only_head) form.texts.push_back(r->s.text);
  }
  out_.lesson.draw_head = std::move(form);
}

// Starts from the defaults of circle_parameters and overwrites only the fields that read well; the
// whole is stored at the end, even after faults.
void reader::read_circle(const toml::table& t) {
  for (const auto& [key, value] : t)
    if (key != "radius" && key != "step" && key != "hold" && key != "three_texts")
      fault(at(key), "unknown key " + std::string(key.str()) +
                         "; a circle has radius, step, hold and three_texts");
  circle_parameters c;
  const auto* radius = typed<std::int64_t>(t, "radius", "a whole number of pixels", "radius = 10");
  // Only for a radius that is not there; one of the wrong type was reported by typed.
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

// Too many signs are reported once at the list, and the first ones up to the limit are still read,
// so that their own faults show in the same run.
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

// Each answer is judged by itself: a faulted one is reported and left out, and the good ones
// around it are kept for the sign.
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
    const std::vector<where> pos = positions(*v, other);
    // The offset of the first bad byte serves twice: to find its place in pos and to show it in
    // the message.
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

// Whatever fails in it, one call adds one entry to sign_words_ and one sign to the lesson. That
// keeps the words in line with the signs, which the checks of words in read() depend on.
void reader::read_sign(const toml::table& t, int k) {
  const std::string which = "sign " + std::to_string(k);
  sign_script sign{"", {}, {}};
  std::string word;
  if (const auto w = screen_text(t, "word", 30, "word = \"FLAT\"")) {
    const toml::node& n = *t.get("word");
    // A comma would split the word in two in the list that read() joins with commas, and the words
    // would no longer match the signs.
    if (w->empty() || w->front() == ' ' || w->back() == ' ' || w->find(',') != std::string::npos) {
      fault(at(n), "a word is 1 to 30 characters without a comma and without blanks at its ends");
    } else {
      // Faulted words stand in sign_words_ as empty entries and can't match here, since this word
      // is not empty.
      for (std::size_t j = 0; j < sign_words_.size(); ++j)
        if (sign_words_[j] == *w)
          fault(at(n), "\"" + *w + "\" is the word of sign " + std::to_string(j + 1) +
                           " too; each sign has a word of its own");
      word = *w;
    }
  } else if (!t.get("word")) {
    fault(at(t), which + " has no word; give it one, as in word = \"FLAT\"");
  }
  // Pushed even when empty, so that the index of each later word stays one less than its sign's
  // number.
  sign_words_.push_back(word);
  sign.word = out_.keep(word);
  if (const toml::node* n = t.get("also")) read_also(*n, word, sign);

  // The shape table, in the order of the file.
  std::vector<std::pair<const toml::key*, const toml::node*>> rows;
  for (const auto& [key, value] : t) {
    if (key == "word" || key == "steps" || key == "also") continue;
    const auto n = shape_named(key.str());
    if (!n) {
      fault(at(key), "unknown key " + std::string(key.str()) + " in " + which +
                         "; a sign has word, also, steps and its hand shapes HAND_A to HAND_L");
      continue;
    }
    // The name is a real shape, but one with a fixed text. It gets a message of its own, which
    // relies on the letters' hands coming from LETTER_A upward in the enum.
    if (!is_hand(*n)) {
      fault(at(key), std::string(key.str()) +
                         (*n >= LETTER_A ? " is a letter's hand" : " is a figure string") +
                         ", whose text is fixed; a sign's own shapes are HAND_A to HAND_L");
      continue;
    }
    rows.emplace_back(&key, &value);
  }
  // A toml++ table gives its keys in sorted order, not as they were written, so the order of the
  // file is restored from the keys' places. The column decides between keys on the same line.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const auto& p = a.first->source().begin;
    const auto& q = b.first->source().begin;
    return p.line != q.line ? p.line < q.line : p.column < q.column;
  });
  std::vector<where> shape_at;
  std::vector<std::vector<where>> shape_part_at;
  for (const auto& [key, value] : rows) {
    // The lookup can't fail here: only keys that shape_named knew were put into rows.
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
      // The offset is 0 because the whole string is the draw text, so its first byte is the first
      // entry of pos.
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
        // In a joined shape, an item that spells a shape name exactly means that shape; anything
        // else is taken as a draw text.
        if (const auto n = shape_named(part->get())) {
          e.value.emplace_back(*n);
        } else {
          if (part->get().size() > limits::most_text) {
            fault(at(*part),
                  "a text of at most " + std::to_string(limits::most_text) + " characters");
            continue;
          }
          check_draw_text(part->get(), positions(*part, part->get()), 0, true);
          e.value.emplace_back(out_.keep(part->get()));
        }
        // Reached only by an item that was added, since the faulted ones continue before it: each
        // part of e.value has one place here.
        part_at.push_back(at(p));
      }
    } else {
      fault(at(*value), std::string(key->str()) +
                            " must be a draw text in quotes, or 1 to 16 shapes and "
                            "texts joined, as in [\"HAND_A\", \"HAND_B\"]");
      continue;
    }
    // The next three lines belong together: check_sign_steps gets the shapes and both lists of
    // places, which match by index.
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
    out_.lesson.signs.push_back(std::move(sign));
    return;
  }
  std::vector<step_reading> read;
  int number = 0;
  for (const toml::node& e : *a) {
    // Counts every entry of the list, also one that can't be read, so that the numbers in a repeat
    // mean the steps as they stand in the file.
    ++number;
    const auto* s = e.as_string();
    if (!s) {
      fault(at(e), "a step is a text in quotes, as in 'pause 1'");
      continue;
    }
    if (auto r = read_step(e, s->get(), number)) read.push_back(std::move(*r));
  }
  // With a step left out, the later ones would move up and a repeat would name the wrong run. The
  // steps are therefore stored and checked only if all were read; otherwise the sign keeps none.
  if (read.size() == a->size()) {
    for (const step_reading& r : read) sign.steps.push_back(r.s);
    check_sign_steps(sign, shape_at, shape_part_at, read, at(t));
  }
  out_.lesson.signs.push_back(std::move(sign));
}

// The parts of a draw: texts in double quotes and shape names, as the step tables write them.
std::vector<text_part> reader::read_parts(const std::vector<token>& tokens, std::size_t first,
                                          const std::vector<where>& pos,
                                          std::vector<where>& part_at) {
  std::vector<text_part> parts;
  for (std::size_t k = first; k < tokens.size(); ++k) {
    const token& t = tokens[k];
    // Pushed before the part is examined, so a faulted part leaves part_at longer than parts.
    // read_step compares the two sizes before it uses one index for both.
    part_at.push_back(pos[t.at]);
    if (t.quoted) {
      if (t.text.size() > limits::most_text) {
        fault(pos[t.at],
              "a draw text holds at most " + std::to_string(limits::most_text) + " characters");
        continue;
      }
      // The token is a view into the parsed file, which is gone once read() returns, so the text
      // must be stored with the lesson.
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

std::optional<reader::step_reading> reader::read_step(const toml::node& n, std::string_view text,
                                                      int number) {
  // Has an entry past the end, which is why pos[0] may be used below even for an empty step.
  const std::vector<where> pos = positions(n, text);
  // Tokens: words and numbers between blanks, and texts in double quotes.
  std::vector<token> tokens;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) {
        fault(pos[i], "this text has no closing \"");
        return std::nullopt;
      }
      // The place is that of the first character inside the quotes, so an offset in the draw text
      // can be added to it directly.
      tokens.push_back({text.substr(i + 1, end - i - 1), i + 1, true});
      // A text ends at its closing quote and needs no blank after it; a bare word ends at an
      // opening quote as well. So X"C0"HAND_A makes three tokens.
      i = end + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '"') ++i;
    tokens.push_back({text.substr(start, i - start), start, false});
  }
  step_reading r{step{action::head, {}}, {}, pos[0]};
  if (tokens.empty()) {
    fault(pos[0], "an empty step; a step is head, draw, pause, set, repeat or circle");
    return std::nullopt;
  }
  const std::string_view verb = tokens[0].text;
  r.at = pos[tokens[0].at];
  const std::size_t args = tokens.size() - 1;
  // True only if the whole token is a number: from_chars stops at the first character that does
  // not belong, so "2x" fails on the pointer, and a number too large for a long fails on the error
  // code.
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
    // read_parts and check_draw_pieces report faults but return no verdict. A longer list at the
    // end shows that one of the checks failed, and then the step is not returned.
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
        // One start for each piece, both made from the tokens and not from the parts, because
        // read_parts may have left some out.
        starts.push_back(tokens[k].at);
      }
      check_draw_pieces(pieces, starts, pos, false);
    }
    // A shape runs at the X that ends the text before it, or is the whole text.
    const std::vector<text_part>& parts = r.s.text;
    // Blanks after the X are ignored and a small x counts too. An index past the end, a shape, and
    // a text of nothing but blanks give false.
    auto ends_in_x = [&](std::size_t j) {
      if (j >= parts.size() || !parts[j].literal) return false;
      const std::string_view lit(parts[j].literal);
      const auto last = lit.find_last_not_of(' ');
      return last != std::string_view::npos && (lit[last] == 'X' || lit[last] == 'x');
    };
    // The sizes differ when read_parts left a part out. A place would then belong to the wrong
    // part, so this check is skipped; the fault is on the list already.
    for (std::size_t j = 0; j < parts.size() && parts.size() == r.part_at.size(); ++j) {
      if (ends_in_x(j) && (j + 1 == parts.size() || parts[j + 1].literal))
        fault(r.part_at[j],
              "the X at the end of this text needs a shape after it, as in \"C0M150,140C3X\" "
              "HAND_A");
      // In 'draw "C0M150,140C3X" HAND_A' the shape at index 1 follows a text that ends in X and
      // passes. In 'draw HAND_A HAND_B' the first has nothing before it and the second follows a
      // shape, so both are reported.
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
    // Null unless there is exactly one argument, which lets a missing number, an extra one and a
    // quoted one share one fault.
    const token* t = args == 1 ? &tokens[1] : nullptr;
    const bool read = t && !t->quoted && read_decimal(t->text, s);
    if (!read) {
      fault(args ? pos[tokens[1].at] : r.at, "pause needs its seconds, as in 'pause 1'");
      return std::nullopt;
    }
    // Written as the negation of what is allowed, so that a value that is not a number would be
    // refused as well.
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
    // tokens[2] exists where the message uses it: with arguments present, only a circle with two
    // or more gets into this branch.
    if (!args || (circle && args != 1)) {
      fault(args ? pos[tokens[2].at] : r.at, circle
                                                 ? "circle moves one shape, as in 'circle HAND_A'"
                                                 : "set names shapes, as in 'set HAND_C HAND_D'");
      return std::nullopt;
    }
    r.s = step{circle ? action::circle : action::set, {}};
    for (std::size_t k = 1; k < tokens.size(); ++k) {
      const auto s = tokens[k].quoted ? std::nullopt : shape_named(tokens[k].text);
      if (!s || !is_hand(*s)) {
        fault(pos[tokens[k].at], std::string(verb) + " names hand shapes, HAND_A to HAND_L");
        return std::nullopt;
      }
      // Shape and place are added together, so that part_at has one place for each shape, as it
      // has for each part of a draw.
      r.s.shapes.push_back(*s);
      r.part_at.push_back(pos[tokens[k].at]);
    }
    return r;
  }
  if (verb == "repeat") {
    // repeat FIRST-LAST PASSES passes
    long first = 0, last = 0, passes = 0;
    // The count is tested first, because the tests after it read tokens 1 to 3.
    bool ok =
        args == 3 && !tokens[1].quoted && (tokens[3].text == "passes" || tokens[3].text == "pass");
    if (ok) {
      const std::string_view range = tokens[1].text;
      const std::size_t dash = range.find('-');
      // For "3-8" the dash is at 1: the number before it must end exactly at the dash, the one
      // after it at the end of the token. The two tests on dash are needed for "-8" and "3-",
      // where from_chars gets nothing and stops at the expected place all the same.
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
    // Steps count from 1 and number is this step's own, so 'repeat 3-8 2 passes' can be step 9 at
    // the earliest. A bound too large for a long is caught here too: from_chars leaves it at 0.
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
    // The casts lose nothing: first and last are below number, which is an int, and passes was
    // held to its limit above.
    r.s = repeat(static_cast<int>(first), static_cast<int>(last), static_cast<int>(passes));
    return r;
  }
  fault(r.at, "unknown step " + std::string(verb) +
                  "; a step is head, draw, pause, set, repeat or circle");
  return std::nullopt;
}

}  // namespace lesson_files

using lesson_files::reader;
using limits = lesson_file_limits;

// Returns a lesson_file for any text, never null; whether the lesson may be used is told by faults
// being empty.
std::unique_ptr<lesson_file> read_lesson_file(std::string_view text) {
  auto out = std::make_unique<lesson_file>();
  // The reader and the parsed file end with this statement, and so do all views into them. Texts
  // taken from the file live on only because they went through keep.
  reader(text, *out).read();
  // Faults arrive in the order of the checks and not of the file. Sorting by place lets the reader
  // go down the file, and a stable sort keeps faults at the same place in the order they were
  // found.
  std::stable_sort(out->faults.begin(), out->faults.end(),
                   [](const lesson_fault& a, const lesson_fault& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // A file of a hundred thousand slips is answered in a screenful.
  constexpr std::size_t most_faults = 100;
  if (out->faults.size() > most_faults) {
    // Copied before resize destroys it. Of 250 sorted faults the first 100 stay, and one line at
    // the place of the 101st says that 150 more follow.
    const lesson_fault next = out->faults[most_faults];
    const std::size_t more = out->faults.size() - most_faults;
    out->faults.resize(most_faults);
    out->faults.push_back(
        {next.line, next.column, "and " + std::to_string(more) + " faults more from here on"});
  }
  return out;
}

// False means that why holds the reason; text may then hold what was read before the failure. With
// files_only, anything but a regular file is refused.
bool read_lesson_text(const std::string& path, std::string& text, std::string& why,
                      bool files_only) {
  text.clear();
  // Not blocked in the open by a pipe without a writer; told from a file by what is opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (files_only ? O_NONBLOCK : 0));
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // Closes the descriptor on every way out of the function, of which there are several below.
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
  // If fstat failed, st is still all zeros and no regular file, so files_only refuses that case
  // too.
  if (files_only && !S_ISREG(st.st_mode)) {
    why = "not read: not a file (a pipe, a device)";
    return false;
  }
  // The flag was wanted only for the open; now that this is known to be a file, the reads go back
  // to blocking.
  if (files_only) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal broke the read off before any byte came; nothing is lost, and it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Tested after each piece, so the text goes over the bound by one buffer at most before the
    // reading stops, however long the source is.
    if (text.size() > limits::most_bytes) {
      why = "the file is longer than " + std::to_string(limits::most_bytes) +
            " bytes (1 MB); a lesson file holds at most that";
      return false;
    }
  }
  return true;
}

// A file that can't be read comes back as a lesson with one fault at 1:1, so callers handle it
// like any other fault and need no second way to report. The name is set for the same reason as in
// read(): it must not be null.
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

std::string fault_line(std::string_view file, const lesson_fault& fault) {
  return file_name_text(file) + ":" + std::to_string(fault.line) + ":" +
         std::to_string(fault.column) + ": " + fault.message;
}

// The text is part of the program, so a fault in it can't be mended by the user: all faults are
// printed and the program aborts. A caller that gets a result therefore has a lesson without
// faults.
std::unique_ptr<lesson_file> read_built_in_lesson(std::string_view text, std::string_view file) {
  auto read = read_lesson_file(text);
  if (!read->faults.empty()) {
    for (const lesson_fault& f : read->faults)
      std::fprintf(stderr, "%s\n", fault_line(file, f).c_str());
    // The length is passed along because a string_view need not end in a zero byte.
    std::fprintf(stderr, "kolvari: the built-in lesson %.*s has faults\n",
                 static_cast<int>(file.size()), file.data());
    std::abort();
  }
  return read;
}

}  // namespace kolvari
