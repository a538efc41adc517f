#pragma once
// What the reading, the checking and the writing of lesson files share: where a fault is, the
// reader that holds the file's text and its places while it reads and checks, and small
// helpers. Only lesson_file_read.cpp, lesson_file_check.cpp and lesson_file_write.cpp include it.
#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson_file.h"
#include "runtime/draw_reader.h"
#include "runtime/toml_safe.h"

namespace kolvari::lesson_files {

using limits = lesson_file_limits;

struct where {
  int line = 1, column = 1;
};

const char* const default_hint = "PRESS THE NUMBER        <ESC> FOR MENU";

struct named_head {
  const char* name;
  const head_form* form;
};
const named_head named_heads[] = {{"curtain", &head_form::curtain},
                                  {"traits", &head_form::traits},
                                  {"moods", &head_form::moods},
                                  {"none", &head_form::none}};

const char* const top_keys[] = {"format",        "name",        "title",          "teaches",
                                "menu",          "annex_place", "word_count",     "words",
                                "legend_lines",  "hint_line",   "return_program", "retry_pause",
                                "practice_only", "draw_head",   "circle",         "signs"};

// A menu's rows within its 79 columns (a row that fills the 80th moves the next one down):
// the rows after the first from column 22, the first after the number (">15.  " from
// column 7) and the title, which takes 10 columns or its length and a blank.
constexpr std::size_t most_menu_line = 58;
constexpr std::size_t menu_first_column = 13;
// Made from the words, a row fits after any title.
constexpr std::size_t most_words_line = 50;
constexpr std::size_t most_menu_lines = 3;
constexpr int most_annex_place = 9;

std::optional<shape_name> shape_named(std::string_view text);
bool is_hand(shape_name n);
// A character as a message shows it.
std::string shown(std::string_view text, std::size_t i);
// The shortest decimal that reads back as the same number, without an exponent where one
// is not needed.
std::string number_text_of(double v);
bool printable(unsigned char c);
// A fault where a line nests deeper than the parser may go; nullopt when none does.
std::optional<lesson_fault> too_many_dots(std::string_view text);

// One token of a step text, with where it starts in the decoded string.
struct token {
  std::string_view text;
  std::size_t at = 0;
  bool quoted = false;
};

class reader {
 public:
  reader(std::string_view text, lesson_file& out)
      : safe_(text.size() > lesson_file_limits::most_bytes ? std::string() : parser_safe(text)),
        size_(text.size()),
        text_(safe_),
        out_(out) {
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
  std::optional<std::string> screen_value(const toml::value<std::string>& v, std::string_view key,
                                          std::size_t most);
  void check_name(const toml::node& n, std::string_view name, const char* field);
  std::optional<double> seconds(const toml::node& n, double most, const char* field);

  void read_menu(const toml::table& top);
  void menu_from_words();
  void read_legend(const toml::table& top);
  void check_legend();
  void read_head(const toml::node& n);
  void read_circle(const toml::table& t);
  void read_signs(const toml::array& signs);
  void read_sign(const toml::table& t, int k);
  void read_also(const toml::node& n, const std::string& word, sign_script& sign);

  // ---- Draw texts and steps
  struct step_reading {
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

  std::string safe_;  // what the parser reads and positions count in
  std::size_t size_;
  std::string_view text_;
  lesson_file& out_;
  std::vector<std::size_t> line_starts_;
  std::vector<std::string> sign_words_;
  std::vector<std::vector<where>> legend_at_;  // where each character of each line's text is
};

template <class T>
const toml::value<T>* reader::typed(const toml::table& t, std::string_view key, const char* what,
                                    const char* example) {
  const toml::node* n = t.get(key);
  if (!n) return nullptr;
  if (const auto* v = n->as<T>()) return v;
  fault(at(*n), std::string(key) + " must be " + what + ", as in " + example);
  return nullptr;
}

}  // namespace kolvari::lesson_files
