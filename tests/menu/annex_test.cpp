#include "menu/annex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lesson/lesson.h"
#include "programs/registry.h"
#include "programs/teacher_lessons.h"
#include "frontends/headless/headless.h"
#include "runtime/key_script.h"
#include "runtime/screen_text.h"
#include "runtime/services.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::run_headless;
using testing::trimmed_row;

// One of ANNEX's choices as the registry has them: its number, its program and its row. The
// first stands in row 5, each after the last one's rows and a blank row, as far as the 16
// rows to the closing rule hold them (a built-in lesson more gives the last ones theirs
// without); the way back to FOYER comes last.
struct listed_choice {
  std::string number;
  std::string program;
  int row;
};

std::vector<listed_choice> annex_listing() {
  std::vector<std::pair<const char*, int>> rows;  // program, rows of its own
  for (const program_entry& e : registry())
    if (e.in_annex)
      rows.push_back(
          {e.name, static_cast<int>(std::max<std::size_t>(e.in_annex->lines.size(), 1))});
  rows.push_back({"FOYER", 1});
  int taken = 0;
  for (const auto& r : rows) taken += r.second;
  const int blank_rows = std::min(16 - taken, static_cast<int>(rows.size()) - 1);
  std::vector<listed_choice> out;
  int row = 5;
  for (const auto& [program, own] : rows) {
    out.push_back({std::to_string(out.size() + 1), program, row});
    row += own + (static_cast<int>(out.size()) <= blank_rows ? 1 : 0);
  }
  return out;
}

const listed_choice& choice_for(std::string_view program) {
  static const std::vector<listed_choice> all = annex_listing();
  for (const listed_choice& c : all)
    if (c.program == program) return c;
  throw std::logic_error("ANNEX lists no " + std::string(program));
}

// The number of choice for `program`, then the keys after it.
std::string choose(std::string_view program, const std::string& then = "{ENTER}") {
  return choice_for(program).number + then;
}

// The first number that is no choice.
std::string past_the_last() {
  return std::to_string(annex_listing().size() + 1);
}

// The program ANNEX hands over to, and MODE as that program starts.
TEST(Annex, AnswersLeadToTheirProgramAndMode) {
  struct c {
    std::string keys;
    float mode_before;
    const char* target;
    const char* mode_after;
  };
  const std::string main_menu = choose("FOYER");
  const std::vector<c> cases = {
      {choose("TRAITS"), 0, "TRAITS", "3"},
      {choose("TRAITS"), 1, "TRAITS", "3"},
      {choose("MOODS", "{ENTER}p{ENTER}"), 0, "MOODS", "3"},
      {choose("MOODS", "{ENTER}T{ENTER}y{ENTER}"), 3, "MOODS", "1"},
      {choose("MOODS", "{ENTER}t{ENTER}N{ENTER}"), 0, "MOODS", "2"},
      {choose("HEARTS", "{ENTER}P{ENTER}"), 2, "HEARTS", "3"},
      {choose("HEARTS", "{ENTER}t{ENTER}Y{ENTER}"), 0, "HEARTS", "1"},
      {choose("HEARTS", "{ENTER}T{ENTER}n{ENTER}"), 1, "HEARTS", "2"},
      {choose("QUIZWORD", "{ENTER}p{ENTER}"), 0, "QUIZWORD", "3"},
      {choose("QUIZWORD", "{ENTER}T{ENTER}y{ENTER}"), 3, "QUIZWORD", "1"},
      {choose("QUIZWORD", ".0{ENTER}t{ENTER}N{ENTER}"), 1, "QUIZWORD", "2"},
      {main_menu, 0, "FOYER", "0"},
      {main_menu, 2, "FOYER", "2"},
      {" " + main_menu, 3, "FOYER", "3"},
      {"{ENTER}0{ENTER}" + past_the_last() + "{ENTER}x{ENTER}2.5{ENTER}4.5{ENTER}-1{ENTER}" +
           choose("TRAITS"),
       2, "TRAITS", "3"},
      {choose("MOODS", "{ENTER}{ENTER}x{ENTER}test{ENTER}t{ENTER}yes{ENTER}{ENTER}n{ENTER}"), 0,
       "MOODS", "2"},
      // Esc goes back one menu: from the choice to FOYER, from practice or test and from
      // sound to the choice, MODE as it was; only Esc alone is an Esc.
      {"{ESC}", 1, "FOYER", "1"},
      {"x{ENTER}{ESC}", 3, "FOYER", "3"},
      {choose("MOODS", "{ENTER}{ESC}") + choose("HEARTS", "{ENTER}P{ENTER}"), 1, "HEARTS", "3"},
      {choose("QUIZWORD", "{ENTER}t{ENTER}{ESC}{ESC}"), 1, "FOYER", "1"},
      {choose("QUIZWORD", "{ENTER}T{ENTER}{ESC}") + choose("MOODS", "{ENTER}t{ENTER}n{ENTER}"), 1,
       "MOODS", "2"},
      {"1{BS}{ESC}", 2, "FOYER", "2"},
      {"{ESC}x{ENTER}", 2, "FOYER", "2"},
  };
  for (const c& t : cases) {
    const auto run = run_headless("ANNEX", t.keys, {.mode = t.mode_before});
    const auto hand_overs = run.args_of("hand_over");
    ASSERT_FALSE(hand_overs.empty()) << t.keys;
    EXPECT_EQ(hand_overs[0], t.target) << t.keys;
    const auto starts = run.args_of("start");
    ASSERT_GE(starts.size(), 2u) << t.keys;
    EXPECT_EQ(starts[1], std::string(t.target) + " mode=" + t.mode_after) << t.keys;
  }
}

TEST(Annex, LaidOutInTheMainMenusStyle) {
  const auto run = run_headless("ANNEX", "");
  const screen& s = run.final_screen();
  EXPECT_EQ(s.mode(), screen_mode::text);
  EXPECT_NE(s.row_text(1).find("More Choices"), std::string::npos);
  EXPECT_EQ(s.cell(1, 8).fg, 11);
  EXPECT_EQ(s.cell(25, 80).bg, 1) << "the whole screen is blue";
  EXPECT_EQ(s.border(), 9);
  EXPECT_EQ(s.row_text(3).substr(4, 5), ">>>>>");
  EXPECT_EQ(s.cell(3, 5).fg, 12);
  EXPECT_EQ(s.row_text(21).substr(4, 5), ">>>>>");
  EXPECT_EQ(s.cell(21, 5).fg, 12);
  // Every choice row in yellow, numbered from 1 in column 8; wrapped word lists go on at
  // column 22 under the dash.
  int choices = 0;
  for (int r = 4; r <= 20; ++r) {
    const std::string t = s.row_text(r);
    if (t.find_first_not_of(' ') == std::string::npos) continue;
    if (t[6] == '>') {
      ++choices;
      EXPECT_EQ(t[7], '0' + choices) << r;
      EXPECT_EQ(t[21], '-') << r;
      EXPECT_EQ(s.cell(r, 7).fg, 14) << r;
    } else {
      EXPECT_EQ(t.find_first_not_of(' '), 21u) << r;
      EXPECT_EQ(t[21], '-') << r;
      EXPECT_EQ(s.cell(r, 22).fg, 14) << r;
    }
  }
  EXPECT_EQ(choices, static_cast<int>(annex_listing().size()));
  EXPECT_NE(s.row_text(choice_for("QUIZWORD").row).find("Read fingerspelling"), std::string::npos);
  EXPECT_NE(s.row_text(choice_for("FOYER").row).find("Main Menu"), std::string::npos);
  for (const listed_choice& c : annex_listing())
    EXPECT_EQ(s.row_text(c.row).substr(6, 1 + c.number.size()), ">" + c.number) << c.program;
  EXPECT_EQ(trimmed_row(s, 23), "     Press number for choice?");
  EXPECT_EQ(s.cell(23, 6).fg, 15);
}

// The words after the dash of choice `choice` and of its rows that go on at column 22.
std::vector<std::string> listed_words(const screen& s, int choice) {
  std::vector<std::string> words;
  bool in_choice = false;
  for (int r = 4; r <= 20; ++r) {
    const std::string t = s.row_text(r);
    if (t[6] == '>')
      in_choice = t[7] == '0' + choice;
    else if (t[21] != '-')
      continue;
    if (!in_choice) continue;
    std::string list = t.substr(22);
    list = list.substr(0, list.find(" ("));  // a remark after the words
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = list.find(',', from);
      std::string w =
          list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      w.erase(0, w.find_first_not_of(' '));
      w.erase(w.find_last_not_of(' ') + 1);
      if (!w.empty()) words.push_back(w);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return words;
}

TEST(Annex, ListsEachLessonsWordsInLowerCase) {
  const auto run = run_headless("ANNEX", "");
  for (const program_entry& e : registry()) {
    if (!e.in_annex || !e.lesson) continue;
    const lesson_description* lesson = &e.lesson();
    const int choice = std::stoi(choice_for(e.name).number);
    std::vector<std::string> expected;
    data_list items(lesson->words);
    for (int k = 0; k < lesson->word_count; ++k) {
      std::string w = items.read_data_item();
      for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      expected.push_back(w);
    }
    EXPECT_EQ(listed_words(run.final_screen(), choice), expected) << lesson->name;
  }
}

TEST(Annex, QuestionsStandWhereTheMainMenuAsksThem) {
  struct c {
    std::string keys;
    std::vector<std::pair<int, std::string>> rows;  // row -> its text, trimmed
    int rules;                                      // times the red rule was written
  };
  const std::vector<c> cases = {
      {past_the_last() + "{ENTER}", {{23, "     Press number for choice?"}, {24, ""}}, 2},
      {"0{ENTER}3.5{ENTER}abc{ENTER}{ENTER}", {{23, "     Press number for choice?"}, {24, ""}}, 5},
      {choose("MOODS"),
       {{23, "     Practice {demonstation} or test {check skill} (P/T)?"}, {24, ""}},
       1},
      {choose("HEARTS", "{ENTER}q{ENTER}"),
       {{23, "     Practice {demonstation} or test {check skill} (P/T)?"}, {24, ""}},
       1},
      {choose("HEARTS", "{ENTER}t{ENTER}"),
       {{23, "     Practice {demonstation} or test {check skill} (P/T)? t"}, {24, "SOUND (Y/N)?"}},
       1},
      {choose("MOODS", "{ENTER}T{ENTER}x{ENTER}"),
       {{23, "     Practice {demonstation} or test {check skill} (P/T)? T"},
        {24, "SOUND (Y/N)? x"},
        {25, "SOUND (Y/N)?"}},
       1},
      // Back at the choice after Esc, on a menu set up anew: no question of before is left.
      {"2{ENTER}T{ENTER}x{ENTER}{ESC}",
       {{23, "     Press number for choice?"}, {24, ""}, {25, ""}},
       2},
      {"3{ENTER}{ESC}", {{23, "     Press number for choice?"}, {24, ""}}, 2},
      // Esc after something typed is dropped: the answer is what was typed.
      {"3{ENTER}q{ESC}{ENTER}",
       {{23, "     Practice {demonstation} or test {check skill} (P/T)?"}, {24, ""}},
       1},
  };
  for (const c& t : cases) {
    const auto run = run_headless("ANNEX", t.keys);
    EXPECT_EQ(run.result.reason, "keys-exhausted") << t.keys;
    EXPECT_EQ(run.count("hand_over"), 0u) << t.keys;
    for (const auto& [r, text] : t.rows)
      EXPECT_EQ(trimmed_row(run.final_screen(), r), text) << t.keys;
    std::size_t rules = 0;
    for (const auto& p : run.args_of("print"))
      if (p.find(" >>>>>====") == 1) ++rules;
    EXPECT_EQ(rules, static_cast<std::size_t>(t.rules)) << t.keys;
  }
}

TEST(Annex, MoreChoicesInTheMainMenuLeadsHereAndBack) {
  const auto run = run_headless("FOYER", "6{ENTER}" + choose("FOYER"), {.mode = 2});
  const auto starts = run.args_of("start");
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1], "ANNEX mode=2");
  EXPECT_EQ(starts[2], "FOYER mode=2");
  EXPECT_EQ(trimmed_row(run.final_screen(), 23), "     Press number for choice?");
  EXPECT_NE(run.final_screen().row_text(1).find("Welcome to"), std::string::npos);
}

TEST(Annex, ReadingFingerspellingLeadsToQuizwordAndBack) {
  // Esc at a word goes back to QUIZWORD's length question, Esc there back to ANNEX.
  for (const std::string& keys :
       {choose("QUIZWORD", "{ENTER}p{ENTER}1{ENTER}{ESC}{ESC}") + choose("FOYER"),
        choose("QUIZWORD", "{ENTER}t{ENTER}y{ENTER}3{ENTER}{ESC}{ESC}") + choose("FOYER")}) {
    SCOPED_TRACE(keys);
    const auto run = run_headless("ANNEX", keys);
    const std::vector<std::string> hand_overs = {"QUIZWORD", "ANNEX", "FOYER"};
    EXPECT_EQ(run.args_of("hand_over"), hand_overs);
    EXPECT_NE(run.final_screen().row_text(1).find("Welcome to"), std::string::npos);
  }
}

// However many choices a menu of this kind is given, every one stands above the closing rule
// with its number, the way back last, and each number typed leads to its choice. ANNEX alone
// keeps its blank rows (the test above holds its rows).
TEST(Annex, EveryChoiceAndTheWayBackStandInsideTheFrameAndAnswerTheirNumber) {
  std::vector<annex_choice> annex_lessons;
  for (const program_entry& e : registry())
    if (e.in_annex) {
      annex_lessons.push_back(*e.in_annex);
      annex_lessons.back().program = e.name;
    }
  // A built-in lesson more, of two rows, as the guide's recipe adds one.
  auto more_lessons = [&](int extra) {
    std::vector<annex_choice> out = annex_lessons;
    for (int i = 0; i < extra; ++i)
      out.push_back({.title = "Added",
                     .lines = {"-one more lesson,", "-of two rows"},
                     .program = "HANDSHOW"});
    return out;
  };
  auto teachers = [](int n) {
    std::vector<annex_choice> out;
    for (int i = 0; i < n; ++i)
      out.push_back({.title = "LESSON", .lines = {"-a teacher's words"}, .program = "WORDHAND"});
    return out;
  };
  struct menu_case {
    const char* what;
    std::vector<annex_choice> choices;
    choice_menu_form form;
  };
  std::vector<menu_case> cases = {
      {"ANNEX's six", more_lessons(0), annex_form()},
      {"seven lessons", more_lessons(1), annex_form()},
      {"eight lessons", more_lessons(2), annex_form()},
      {"one teacher's lesson", teachers(1), your_lessons_form()},
      {"nine teachers' lessons", teachers(9), your_lessons_form()},
      {"fifteen teachers' lessons", teachers(15), your_lessons_form()},
  };
  for (int extra : {0, 1, 2}) {
    std::vector<annex_choice> with_yours = more_lessons(extra);
    with_yours.push_back(your_lessons_choice("YOUR-LESSONS"));
    cases.push_back({"and Your lessons", with_yours, annex_form()});
  }
  for (const menu_case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.choices.size()) + " choices");
    const std::size_t count = c.choices.size() + 1;  // and the way back
    for (std::size_t pick = 1; pick <= count; ++pick) {
      SCOPED_TRACE("choice " + std::to_string(pick));
      headless_frontend front(0, 60);
      const bool menu = pick == count || c.choices[pick - 1].menu;
      // A lesson asks practice or test after its number.
      services rt(front, nullptr,
                  key_source(parse_key_script(std::to_string(pick) + "{ENTER}" +
                                              (menu ? "" : "P{ENTER}"))));
      annex a(rt, c.choices, c.form);
      std::string handed;
      try {
        a.run();
      } catch (const hand_over_request& h) {
        handed = h.name;
      } catch (const run_ended&) {
      }
      const char* wanted = pick == count ? c.form.back.program : c.choices[pick - 1].program;
      EXPECT_EQ(handed, wanted);
      if (pick != 1) continue;
      // The screen as the menu showed it: every number, in order, in rows 4 to 20.
      const screen& s = rt.current_screen();
      std::size_t seen = 0;
      for (int r = 4; r <= 20; ++r) {
        const std::string t = s.row_text(r);
        if (t.size() > 8 && t[6] == '>') {
          ++seen;
          EXPECT_EQ(t.substr(7, std::to_string(seen).size() + 1), std::to_string(seen) + ".")
              << "row " << r;
          const char* title = seen == count ? c.form.back.title : c.choices[seen - 1].title;
          EXPECT_NE(t.find(title), std::string::npos) << "row " << r << ": " << t;
        }
      }
      EXPECT_EQ(seen, count) << "every choice and the way back shown";
      EXPECT_EQ(s.row_text(21).substr(4, 5), ">>>>>") << "the closing rule stands";
    }
  }
}

// A teacher's lesson of two signs named `name`; the first of a run gives its own title and
// menu rows, the others have theirs made from their words.
lesson_source teachers_lesson(const std::string& name, bool own_menu) {
  std::string text = "format = 1\nname = \"" + name + "\"\n";
  if (own_menu) text += "title = \"Opening\"\nmenu = [\"-the first lesson,\", \"-of two rows\"]\n";
  text +=
      "legend_lines = [{ row = 1, column = 1, text = \"1=FLAT:2=DROP\" }]\n"
      "[[signs]]\nword = \"FLAT\"\nHAND_A = \"BU10R6D10L6\"\n"
      "steps = ['head', 'draw \"C0M130,140C3X\" HAND_A', 'pause 2', 'draw \"C0M130,140X\" "
      "HAND_A']\n"
      "[[signs]]\nword = \"DROP\"\nHAND_A = \"BU6R6D6L6\"\n"
      "steps = ['head', 'draw \"C0M150,120C3X\" HAND_A', 'pause 2', 'draw \"C0M150,120X\" "
      "HAND_A']\n";
  return {name + ".toml", text};
}

// The numbered rows of a menu as the screen's text cells hold them: ">N.  TITLE ...".
std::vector<std::string> numbered_rows(const screen& s) {
  std::vector<std::string> out;
  for (int r = 4; r <= 20; ++r) {
    const std::string t = shown_row(s, r);
    const std::string number = ">" + std::to_string(out.size() + 1) + ".  ";
    if (t.size() > 6 && t.compare(6, number.size(), number) == 0)
      out.push_back(t.substr(6 + number.size()));
  }
  return out;
}

// ANNEX and "Your lessons" as the suite makes them for 1, 9 and 15 teachers' lessons (a refused
// one among them): every choice and the way back stand in the frame with their number, in
// order, and each number leads where its row says.
TEST(Annex, WithTeachersLessonsEveryChoiceOfBothMenusIsShownAndReachedByItsKey) {
  struct shown_choice {
    std::string title, program;
    bool asks;  // a lesson asks practice or test
  };
  std::vector<shown_choice> annex_choices;
  for (const program_entry& e : registry())
    if (e.in_annex)
      annex_choices.push_back(
          {e.in_annex->title, e.name, !e.in_annex->practice_only && !e.in_annex->menu});
  annex_choices.push_back({"Your lessons", your_lessons_program, false});
  annex_choices.push_back({"Main Menu", "FOYER", false});
  for (const std::size_t count : {1u, 9u, 15u}) {
    SCOPED_TRACE(std::to_string(count) + " teachers' lessons");
    testing::run_setup setup;
    std::vector<shown_choice> yours;
    for (std::size_t i = 1; i <= count; ++i) {
      const std::string name = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      setup.lessons.push_back(teachers_lesson(name, i == 1));
      yours.push_back({i == 1 ? "Opening" : name, name, true});
    }
    yours.push_back({"Back", "ANNEX", false});
    // One file more, with a fault: listed without a number while there is a row for it.
    setup.lessons.push_back({"broken.toml", "format = 1\nname = \"BROKEN\"\n"});
    struct menu_case {
      const char* program;
      const std::vector<shown_choice>& choices;
    };
    for (const menu_case& m :
         {menu_case{"ANNEX", annex_choices}, menu_case{your_lessons_program, yours}}) {
      SCOPED_TRACE(m.program);
      const auto shown = run_headless(m.program, "", setup);
      const std::vector<std::string> rows = numbered_rows(shown.final_screen());
      ASSERT_EQ(rows.size(), m.choices.size());
      for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].rfind(m.choices[k].title, 0), 0u)
            << "choice " << k + 1 << ": " << rows[k];
      EXPECT_EQ(shown_row(shown.final_screen(), 21).substr(4, 6), ">>>>>=")
          << "the closing rule stands";
      const std::string screen_text = [&] {
        std::string all;
        for (int r = 1; r <= 25; ++r) all += shown_row(shown.final_screen(), r) + "\n";
        return all;
      }();
      if (m.program == std::string(your_lessons_program) && count < most_teacher_lessons) {
        EXPECT_NE(screen_text.find("broken.toml"), std::string::npos) << screen_text;
      } else if (m.program == std::string(your_lessons_program)) {
        EXPECT_NE(screen_text.find("1 lesson file more was left unread"), std::string::npos)
            << screen_text;
      }
      for (std::size_t k = 0; k < m.choices.size(); ++k) {
        SCOPED_TRACE("choice " + std::to_string(k + 1));
        const auto run = run_headless(
            m.program, std::to_string(k + 1) + "{ENTER}" + (m.choices[k].asks ? "P{ENTER}" : ""),
            setup);
        const auto hand_overs = run.args_of("hand_over");
        ASSERT_FALSE(hand_overs.empty());
        EXPECT_EQ(hand_overs[0], m.choices[k].program);
      }
    }
  }
}

}  // namespace
}  // namespace kolvari
