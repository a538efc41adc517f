#include "menu/annex.h"

#include <algorithm>

namespace kolvari {

namespace {

// Laid out as FOYER lays out its lessons: the title after the number, the words after the
// dash in column 22, a blank row after each choice.
constexpr int first_row = 5, number_column = 7, words_column = 22, title_width = 10;
// Every choice and the way back stand above the closing rule of row 21: where they do not fit
// with a blank row after each, the last choices go without theirs, and where they do not fit
// even so, without the words a choice has past its first row.
constexpr int last_row = 20;
constexpr int footnote_row = 22;

}  // namespace

choice_menu_form annex_form() {
  return {"More Choices from K O L V A R I for Theater",
          "Describing words, feelings and emotions, sign by sign",
          {.title = "Main Menu", .lines = {"-back to the first choices"}, .program = "FOYER", .menu = true}};
}

choice_menu_form your_lessons_form() {
  return {"Your Lessons from K O L V A R I for Theater", "Lessons of your own, from your lessons folder",
          {.title = "Back", .lines = {"-back to the more choices"}, .program = "ANNEX", .menu = true},
          0};
}

annex_choice your_lessons_choice(const char* program) {
  return {.title = "Your lessons", .lines = {"-lessons of your own"}, .program = program, .menu = true};
}

annex::annex(services& rt, std::vector<annex_choice> choices, choice_menu_form form)
    : rt_(rt), form_(std::move(form)), choices_(std::move(choices)) {
  choices_.push_back(form_.back);
  struct placed {
    int row, column;
  };
  std::vector<placed> where;
  auto rows_needed = [&](bool continued) {
    int n = 0;
    for (const annex_choice& c : choices_)
      n += continued ? static_cast<int>(std::max<std::size_t>(c.lines.size(), 1)) : 1;
    return n;
  };
  constexpr int room = last_row - first_row + 1;
  const bool continued = rows_needed(true) <= room;
  const int spare = std::max(room - rows_needed(continued), 0);
  // The choices that have a blank row after them, from the first.
  const std::size_t spaced =
      std::min<std::size_t>(static_cast<std::size_t>(spare / std::max(form_.gap, 1)), choices_.size() - 1);
  int row = first_row;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    const annex_choice& c = choices_[i];
    std::string title = c.title;
    title.resize(std::max<std::size_t>(title_width, title.size() + 1), ' ');
    std::string first;
    if (c.refused) {
      // In the title's column, so that it reads as one of the list that cannot be chosen.
      first = "     ";
    } else {
      numbered_.push_back(&c);
      first = ">" + std::to_string(numbered_.size()) + ".  ";
    }
    first += title;
    const std::string now = c.first_line_now ? c.first_line_now(rt_) : std::string();
    if (!now.empty())
      first += now;
    else if (!c.lines.empty())
      first += c.lines[0];
    texts_.push_back(std::move(first));
    where.push_back({row, number_column});
    const std::size_t shown = continued ? c.lines.size() : 1;
    for (std::size_t l = 1; l < shown; ++l) {
      texts_.emplace_back(c.lines[l]);
      where.push_back({row + static_cast<int>(l), words_column});
    }
    row += static_cast<int>(std::max<std::size_t>(shown, 1)) + (i < spaced ? form_.gap : 0);
  }
  if (!form_.footnote.empty()) {
    texts_.push_back(form_.footnote);
    where.push_back({footnote_row, number_column});
  }
  // The texts are all in place, so the rows can point into them.
  for (std::size_t i = 0; i < texts_.size(); ++i)
    rows_.push_back({where[i].row, where[i].column, texts_[i].c_str()});
}

void annex::run() {
  // Esc at the choice goes back one menu; at practice or test, or sound, back to the choice.
  for (;;) {
    set_up_menu_screen(rt_, form_.title, form_.credit, rows_);
    const int c = ask_menu_choice(rt_, static_cast<int>(numbered_.size()), on_escape::go_back);
    if (c == 0) rt_.hand_over(form_.back.program);
    const annex_choice& chosen = *numbered_[static_cast<std::size_t>(c) - 1];
    // A practice-only lesson practises whatever it is handed; MODE 3 says so before it starts.
    if (chosen.practice_only)
      rt_.mode = 3;
    else if (!chosen.menu && !ask_practice_or_test(rt_, on_escape::go_back))
      continue;
    rt_.hand_over(chosen.program);
  }
}

}  // namespace kolvari
