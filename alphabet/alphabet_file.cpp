// Reading an alphabet file: its letters, each a hand of one or two parts and the steps that
// show it, checked as a lesson's sign is.
#include "alphabet/alphabet_file.h"

#include <toml++/toml.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/draw_reader.h"
#include "runtime/toml_safe.h"

namespace kolvari {

// A forward_list never moves its nodes, so a pointer given out here stays good while more texts
// are added. A vector would move its strings as it grew and leave the hands and steps pointing at
// nothing.
const char* alphabet_file::keep(std::string_view text) {
  texts_.emplace_front(text);
  return texts_.front().c_str();
}

// Each round takes one piece and moves past it by at least one byte, so the loop ends on any
// input. With the letters A to Z, "AB 1" gives the indexes 1, 2, 0 and 0; an empty word gives no
// pieces.
std::vector<word_letter> alphabet_file::letters_of(std::string_view word) const {
  std::vector<word_letter> out;
  for (std::size_t at = 0; at < word.size();) {
    word_letter piece;
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const std::string& t = letters[i].text;
      // The test is for strictly longer: piece.text starts empty, so an empty letter text never
      // matches, and of two equal texts the first keeps its place. Near the end of the word substr
      // gives what is left, which then differs from a longer letter.
      if (t.size() > piece.text.size() && word.substr(at, t.size()) == t)
        piece = {static_cast<int>(i) + 1, word.substr(at, t.size())};
    }
    if (piece.index == 0) {
      // A byte of 0xC0 or more starts a UTF-8 sequence, and the bytes 0x80 to 0xBF after it belong
      // to it: C3 89 becomes one piece of two bytes. A continuation byte with no start before it
      // is a piece by itself, and a sequence cut off by the end of the word stops there.
      std::size_t n = 1;
      if (static_cast<unsigned char>(word[at]) >= 0xC0)
        while (at + n < word.size() && (static_cast<unsigned char>(word[at + n]) & 0xC0) == 0x80)
          ++n;
      piece.text = word.substr(at, n);
    }
    out.push_back(piece);
    at += piece.text.size();
  }
  return out;
}

int alphabet_file::letter_index(std::string_view text) const {
  for (std::size_t i = 0; i < letters.size(); ++i)
    if (letters[i].text == text) return static_cast<int>(i) + 1;
  return 0;
}

namespace {

using limits = alphabet_file_limits;

// Keys nest a few deep at most; a long dotted key would nest the reader's tables as deep.
bool too_many_dots(std::string_view text, int& line) {
  // The dots are counted over a whole line, not for each key, and those inside quotes are left
  // out. On true, `line` is the line of the 65th dot.
  int dots = 0;
  // Holds the quote that is open, not just that one is, so an apostrophe inside "..." does not
  // close it.
  char quote = 0;
  line = 1;
  for (const char c : text) {
    if (c == '\n') {
      ++line;
      dots = 0;
      // A quote left open ends with its line, so that it cannot hide the dots of the lines below.
      quote = 0;
    } else if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && ++dots > 64) {
      return true;
    }
  }
  return false;
}

// Fills the alphabet it is given and throws nothing of its own for a bad file: a method that meets
// a fault records it and returns. What has a fault is left at its default or left out, so the
// alphabet is fit for use only when its faults are empty.
class reader {
 public:
  explicit reader(alphabet_file& out) : out_(out) {}

  // The two bounds come before the parse, so that an oversized or deeply dotted text never reaches
  // the parser. A fault in either of them, or in the TOML itself, ends the reading with no field
  // filled.
  void read(std::string_view text) {
    if (text.size() > limits::most_bytes) {
      fault(1, 1,
            "the file is " + std::to_string(text.size()) +
                " bytes long; an alphabet file holds at most " +
                std::to_string(limits::most_bytes) + " (1 MB)");
      return;
    }
    if (int line = 0; too_many_dots(text, line)) {
      fault(line, 1, "more than 64 dots on a line; keys nest a few deep at most");
      return;
    }
    const std::string safe = parser_safe(text);
    toml::parse_result parsed = toml::parse(safe);
    if (!parsed) {
      std::string why(parsed.error().description());
      // Each round puts plain words in place of one stand_in, so that the message does not show
      // the marker itself.
      for (std::size_t at; (at = why.find(stand_in)) != std::string::npos;)
        why.replace(at, stand_in.size(), "a character outside ASCII");
      fault(parsed.error().source().begin, "this is not TOML: " + why);
      return;
    }
    const toml::table& top = parsed.table();
    // An unknown key is recorded and the reading goes on, so one pass can report it together with
    // faults in the known keys.
    for (const auto& [key, value] : top)
      if (key != "format" && key != "name" && key != "double_letter_shift" && key != "letters")
        fault(key.source().begin, "unknown key " + std::string(key.str()) +
                                      "; an alphabet has format, name, double_letter_shift "
                                      "and letters");
    // These four do not depend on each other: each returns after its own faults, and a bad name
    // does not keep the letters from being checked.
    read_format(top);
    read_name(top);
    read_shift(top);
    read_letters(top);
  }

 private:
  alphabet_file& out_;

  void fault(int line, int column, std::string message) {
    out_.faults.push_back({line, column, std::move(message)});
  }
  void fault(const toml::source_position& p, std::string message) {
    fault(static_cast<int>(p.line), static_cast<int>(p.column), std::move(message));
  }
  void fault(const toml::node& n, std::string message) {
    fault(n.source().begin, std::move(message));
  }

  void read_format(const toml::table& top) {
    const toml::node* n = top.get("format");
    if (!n) return fault(1, 1, "the file gives no format; write format = 1 first");
    // value_exact converts nothing, so format = 1.0 and format = "1" come back empty, and an empty
    // value is unequal to 1 like any wrong number.
    if (n->value_exact<std::int64_t>() != alphabet_file_format)
      fault(*n, "format is 1: the only form of alphabet file there is");
  }

  void read_name(const toml::table& top) {
    const toml::node* n = top.get("name");
    if (!n) return fault(1, 1, "the file gives no name; write name = \"MY-ALPHABET\"");
    // Empty when the node is no text. The size is in bytes, which is the count of characters too
    // once the loop below has let only ASCII through.
    const auto text = n->value<std::string>();
    if (!text || text->empty() || text->size() > limits::most_name)
      return fault(
          *n, "the name is a text of 1 to " + std::to_string(limits::most_name) + " characters");
    for (const char c : *text)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
        return fault(*n, "the name is written in capitals, digits and -");
    // Set only after the last character has passed, so a refused name leaves it empty.
    out_.name = *text;
  }

  void read_shift(const toml::table& top) {
    const toml::node* n = top.get("double_letter_shift");
    if (!n) return;  // the second of a double letter stands where the first stood
    // The range is tested on the 64-bit value, before the cast to int below: 40 passes, 41 and 3.0
    // are faults.
    const auto shift = n->value_exact<std::int64_t>();
    if (!shift || *shift < 0 || *shift > limits::most_shift)
      return fault(*n, "double_letter_shift is a whole number of pixels, 0 to " +
                           std::to_string(limits::most_shift));
    out_.double_letter_shift = static_cast<int>(*shift);
  }

  void read_letters(const toml::table& top) {
    const toml::node* n = top.get("letters");
    const toml::array* rows = n ? n->as_array() : nullptr;
    if (!rows) return fault(1, 1, "the file gives no letters; each is a [[letters]] table");
    for (const toml::node& row : *rows) {
      const toml::table* t = row.as_table();
      if (!t) return fault(row, "each of the letters is a [[letters]] table");
      // The index comes from the letters taken so far, not from the row's place in the file. That
      // keeps letter k at k - 1, as letter_row and letters_of count on.
      read_letter(*t, static_cast<int>(out_.letters.size()) + 1);
    }
    // Only too few letters can show here, because read_letter refuses every row after the 26th
    // letter.
    if (out_.letters.size() != static_cast<std::size_t>(letter_count))
      fault(*n, "the alphabet has " + std::to_string(out_.letters.size()) +
                    " letters; it gives the letters A to Z, in that order");
  }

  // A hand: one draw text, or a list of two, its finger part and its palm part.
  bool read_hand(const toml::node& n, const char*& finger, const char*& palm) {
    // Gives nullptr for a text that cannot be used. It records no fault for a node that is no
    // text, since read_hand has already made sure of the type.
    auto text_of = [&](const toml::node& t) -> const char* {
      const auto s = t.value<std::string>();
      if (!s) return nullptr;
      if (s->size() > limits::most_text) {
        fault(t, "a hand is at most " + std::to_string(limits::most_text) + " characters");
        return nullptr;
      }
      if (!draw_text_is_clean(t, *s)) return nullptr;
      // `s` ends with this call, so the pointer must be to the copy that the alphabet keeps.
      return out_.keep(*s);
    };
    if (n.is_string()) {
      // `palm` is not touched: the caller starts it as nullptr, which marks the finger part as the
      // whole hand.
      finger = text_of(n);
      return finger != nullptr;
    }
    const toml::array* parts = n.as_array();
    if (!parts || parts->size() != 2 || !(*parts)[0].is_string() || !(*parts)[1].is_string()) {
      fault(n, "a hand is a draw text, or a list of two: its finger part and its palm part");
      return false;
    }
    // Both parts are read before either result is tested, so that faults in both are reported at
    // once.
    finger = text_of((*parts)[0]);
    palm = text_of((*parts)[1]);
    return finger && palm;
  }

  // What the drawing would pass over is a fault, as in a lesson.
  bool draw_text_is_clean(const toml::node& n, std::string_view text) {
    draw_reader r(text);
    // Stops at the first skipped command. Its place counts from 0 and the message from 1, so a bad
    // first character is reported as character 1.
    for (draw_command c; r.next(c);) {
      if (c.op == draw_op::skipped) {
        fault(n,
              "the draw text has what the suite would pass over when it draws, at its "
              "character " +
                  std::to_string(c.wanted.at + 1) +
                  ": a character that is no command, a command without its number, a "
                  "colour above 3, a scale above 255 or an M without its comma");
        return false;
      }
    }
    return true;
  }

  void read_letter(const toml::table& t, int index) {
    for (const auto& [key, value] : t)
      if (key != "letter" && key != "HAND_A" && key != "HAND_B" && key != "steps")
        fault(key.source().begin, "unknown key " + std::string(key.str()) +
                                      "; a letter has letter, HAND_A, HAND_B and steps");
    const toml::node* key = t.get("letter");
    const auto text = key ? key->value<std::string>() : std::nullopt;
    if (!text) return fault(t, "a letter gives its letter, as letter = \"A\"");
    // Index 1 gives 'A' and 26 gives 'Z'.
    const char expected = static_cast<char>('A' - 1 + index);
    // The index is tested too, because for a 27th row `expected` is '[', the character after Z,
    // and a row with that very text would match.
    if (*text != std::string(1, expected) || index > letter_count)
      return fault(*key, "the alphabet gives the letters A to Z, in that order; " +
                             (index > letter_count ? std::string("Z was the last")
                                                   : std::string(1, expected) + " stands here"));
    // Built aside and added only when its hands and steps have all passed, so `letters` never
    // holds a half-read row.
    alphabet_letter letter;
    letter.text = *text;
    letter.shape.index = index;
    letter.shape.letter = expected;
    const toml::node* hand = t.get("HAND_A");
    if (!hand) return fault(t, std::string("the letter ") + expected + " gives its HAND_A");
    if (!read_hand(*hand, letter.shape.finger, letter.shape.palm)) return;
    if (const toml::node* b = t.get("HAND_B")) {
      const char* palm = nullptr;
      if (!read_hand(*b, letter.second_hand, palm)) return;
      // A second hand has one pointer and no palm field, so its two parts are joined into one kept
      // text: "U5" and "R3" become "U5R3".
      if (palm) letter.second_hand = out_.keep(std::string(letter.second_hand) + palm);
    }
    // Must follow HAND_B, because read_draw refuses a step that draws a second hand the letter
    // does not have yet.
    if (!read_steps(t, letter)) return;
    out_.letters.push_back(std::move(letter));
  }

  bool read_steps(const toml::table& t, alphabet_letter& letter) {
    const toml::node* n = t.get("steps");
    const toml::array* steps = n ? n->as_array() : nullptr;
    if (!steps || steps->empty() || steps->size() > static_cast<std::size_t>(limits::most_steps)) {
      // With no steps key there is no node to point at, so the fault stands at the letter's table.
      // The cast gives both arms the same type.
      fault(n ? *n : static_cast<const toml::node&>(t),
            "steps is a list of 1 to " + std::to_string(limits::most_steps) + " steps");
      return false;
    }
    int holds = 0;
    for (const toml::node& s : *steps) {
      const auto text = s.value<std::string>();
      if (!text) {
        fault(s, "a step is a text: 'draw \"TEXT\" HAND_A' or 'hold'");
        return false;
      }
      if (*text == "hold") {
        // The 20th hold passes and the 21st is a fault. Draw steps are bounded only by most_steps.
        if (++holds > limits::most_holds) {
          fault(s, "a letter holds at most " + std::to_string(limits::most_holds) + " times");
          return false;
        }
        letter.steps.push_back({motion_action::pause});
        continue;
      }
      motion_step draw{motion_action::draw};
      if (!read_draw(s, *text, letter, draw)) return false;
      letter.steps.push_back(draw);
    }
    return true;
  }

  // 'draw "TEXT" HAND_A': the text, which ends in the X that runs the hand there.
  bool read_draw(const toml::node& s, std::string_view step, const alphabet_letter& letter,
                 motion_step& draw) {
    const std::string_view verb = "draw \"";
    // The verb includes the opening quote, so the search from its length finds the closing one. In
    // 'draw "C1X" HAND_A' the text starts at 6, the quote closes at 9 and the hand is all that
    // follows, its blank included.
    const std::size_t close = step.find('"', verb.size());
    if (step.substr(0, verb.size()) != verb || close == std::string_view::npos) {
      fault(s, "a step is 'draw \"TEXT\" HAND_A' or 'hold'");
      return false;
    }
    const std::string_view text = step.substr(verb.size(), close - verb.size());
    const std::string_view hand = step.substr(close + 1);
    // Compared whole, so a second blank or anything after the name is a fault.
    if (hand != " HAND_A" && hand != " HAND_B") {
      fault(s, "a draw step ends in the hand it draws: HAND_A or HAND_B");
      return false;
    }
    if (hand == " HAND_B" && !letter.second_hand) {
      fault(s, "the letter draws HAND_B, which it does not give");
      return false;
    }
    if (text.size() > limits::most_text || text.empty() ||
        (text.back() != 'X' && text.back() != 'x')) {
      fault(s, "a draw text of 1 to " + std::to_string(limits::most_text) +
                   " characters ends in the X that runs the hand");
      return false;
    }
    // The X is left out of the check but stays in the kept text: run_motion hands draw_macro this
    // text and the hand as a pair, and the X is what calls the hand.
    if (!draw_text_is_clean(s, text.substr(0, text.size() - 1))) return false;
    // `text` points into a string that read_steps drops after this step, hence the copy.
    draw.text = out_.keep(text);
    draw.second_hand = hand == " HAND_B";
    return true;
  }
};

}  // namespace

std::unique_ptr<alphabet_file> read_alphabet_file(std::string_view text) {
  // On the heap because an alphabet_file can be neither copied nor moved. The result is never
  // null; the caller has to look at its faults.
  auto out = std::make_unique<alphabet_file>();
  reader(*out).read(text);
  return out;
}

const alphabet_file& built_in_alphabet() {
  // Runs on the first call only, and later calls get the same object, so references into it stay
  // good until the program ends.
  static const std::unique_ptr<alphabet_file> read = [] {
    auto file = read_alphabet_file(built_in_alphabet_text());
    // The tests read this file clean; a fault here is a program built wrong.
    for (const alphabet_fault& f : file->faults)
      std::fprintf(stderr, "kolvari_alphabet.toml:%d:%d: %s\n", f.line, f.column,
                   f.message.c_str());
    // Comes after every fault is printed. Going on would break letter_row, which needs all 26
    // letters, and a reading without faults is what ensures them.
    if (!file->faults.empty()) std::abort();
    return file;
  }();
  return *read;
}

}  // namespace kolvari
