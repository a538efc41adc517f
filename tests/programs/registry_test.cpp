#include "programs/registry.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lesson/figure.h"
#include "lesson/lesson_file.h"
#include "lessons/built_in.h"
#include "programs/run.h"
#include "programs/teacher_lessons.h"
#include "progress/session.h"
#include "progress/store.h"
#include "frontends/headless/headless.h"
#include "tests/support/paths.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::run_headless;

TEST(Registry, EveryProgramHasOneNameAndStarts) {
  std::set<std::string> names;
  for (const program_entry& e : registry()) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(names.insert(e.name).second) << "named twice";
    EXPECT_NE(std::string(e.teaches), "");
    // Started with no keys, each program gets as far as wanting one.
    const auto run = run_headless(e.name, "");
    ASSERT_FALSE(run.args_of("start").empty());
    EXPECT_EQ(run.args_of("start")[0], std::string(e.name) + " mode=0");
    EXPECT_EQ(run.result.reason, "keys-exhausted");
  }
  EXPECT_TRUE(names.count("FOYER"));
}

// Every sign of every lesson the registry lists is data the engine can run.
TEST(Registry, EveryLessonsSignsAreWellFormedData) {
  std::size_t lessons = 0;
  for (const program_entry& e : registry()) {
    if (!e.lesson) continue;
    ++lessons;
    SCOPED_TRACE(e.name);
    // The registry names the lesson without reading it: its file must give the same name.
    const lesson_description& lesson = e.lesson();
    EXPECT_STREQ(lesson.name, e.name);
    EXPECT_FALSE(lesson.signs.empty());
    for (const sign_script& s : lesson.signs)
      EXPECT_EQ(script_problems(s), std::vector<std::string>{}) << s.word;
  }
  EXPECT_GT(lessons, 0u) << "the registry lists no lesson";
}

// The registry knows a built-in lesson without reading it, from what the build took of its
// file: the reading must say the same, and ANNEX's lessons stand at the places they give.
TEST(Registry, EveryBuiltInLessonsRowIsWhatItsFileSays) {
  std::set<int> places;
  for (const built_in_lesson& row : built_in_lesson_rows()) {
    SCOPED_TRACE(row.name);
    const lesson_description& l = row.read();
    EXPECT_STREQ(row.name, l.name);
    EXPECT_STREQ(row.teaches, l.teaches);
    EXPECT_EQ(row.annex_place, l.annex_place);
    EXPECT_EQ(row.practice_only, l.practice_only);
    if (!row.annex_place) continue;
    EXPECT_TRUE(places.insert(row.annex_place).second) << "a place given twice";
    EXPECT_STREQ(row.title, l.title);
    EXPECT_EQ(std::vector<std::string>(row.menu_lines.begin(), row.menu_lines.end()),
              std::vector<std::string>(l.menu_lines.begin(), l.menu_lines.end()));
    int place = 0;
    for (const program_entry& e : registry()) {
      if (e.in_annex) ++place;
      if (std::string_view(e.name) != row.name) continue;
      ASSERT_TRUE(e.in_annex);
      EXPECT_EQ(place, row.annex_place);
      EXPECT_STREQ(e.in_annex->title, l.title);
      EXPECT_EQ(e.in_annex->lines.size(), l.menu_lines.size());
      EXPECT_EQ(e.in_annex->practice_only, l.practice_only);
      EXPECT_STREQ(e.teaches, l.teaches);
    }
  }
  EXPECT_FALSE(places.empty());
}

// ANNEX offers the entries that say how it lists them, in the registry's order, then the way
// back to FOYER.
TEST(Registry, AnnexListsItsEntriesInOrder) {
  std::vector<std::string> listed;
  for (const program_entry& e : registry())
    if (e.in_annex) listed.push_back(e.name);
  listed.push_back("FOYER");
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    const auto run = run_headless("ANNEX", std::to_string(i + 1) + "{ENTER}P{ENTER}");
    ASSERT_FALSE(run.args_of("hand_over").empty());
    EXPECT_EQ(run.args_of("hand_over")[0], listed[i]);
  }
}

// Every read a program makes, with the program that made it, as the title names it.
class program_reads_frontend final : public headless_frontend {
 public:
  void set_title(std::string_view title) override {
    constexpr std::string_view head = "KOLVARI for Theater - ";
    running = std::string(title.substr(head.size(), title.find(' ', head.size()) - head.size()));
  }
  void keys_read(std::string_view keys, key_reading how) override {
    reads.push_back({running, how, std::string(keys)});
  }
  struct read {
    std::string program;
    key_reading how;
    std::string keys;
  };
  std::string running;
  std::vector<read> reads;
};

std::vector<program_reads_frontend::read> reads_of_a_run(const std::string& program,
                                                         const std::string& keys,
                                                         std::vector<lesson_source> lessons = {}) {
  program_reads_frontend front;
  run_request r;
  r.program = program;
  r.keys = parse_key_script(keys);
  r.lessons = std::make_shared<const lesson_library>(lessons);
  run_programs(front, std::move(r));
  return front.reads;
}

// A front end is told the keys the running program's entry gives, in the way it reads them,
// and never which program it is.
TEST(Registry, AFrontEndIsToldTheKeysOfTheProgramThatReads) {
  struct wanted {
    const char* program;
    key_reading how;
    const char* keys;
  };
  constexpr wanted cases[] = {
      {"FOYER", key_reading::poll, "1234567890ptyn"},
      {"HANDSHOW", key_reading::poll, "qwertyuiopasdfghjklzxcvbnm"},
      {"CURTAIN1", key_reading::line, "yn"},
      {"CURTAIN1", key_reading::poll, "1234567890"},
      {"QUIZWORD", key_reading::poll, "qwertyuiopasdfghjklzxcvbnm {BS}+-"},
      {"WORDHAND", key_reading::line, "1234567890qwertyuiopasdfghjklzxcvbnm {BS}"},
  };
  // Programs reached by hand-overs: FOYER, HANDSHOW and back, CURTAIN1's test question.
  const auto reads =
      reads_of_a_run("FOYER", "1{ENTER}P{ENTER}a{ESC}2{ENTER}T{ENTER}Y{ENTER}{WAIT 1}");
  std::set<std::string> reached;
  for (const program_reads_frontend::read& r : reads) {
    const auto all = registry();
    const auto entry = std::find_if(all.begin(), all.end(),
                                    [&](const program_entry& e) { return r.program == e.name; });
    ASSERT_NE(entry, all.end()) << r.program;
    EXPECT_EQ(r.keys, entry->keys.read(r.how)) << r.program;
    reached.insert(r.program);
  }
  EXPECT_EQ(reached, (std::set<std::string>{"FOYER", "HANDSHOW", "CURTAIN1"}));
  // Each program of the registry, started alone, is told its own keys at every read.
  for (const program_entry& e : registry()) {
    SCOPED_TRACE(e.name);
    const auto alone = reads_of_a_run(e.name, "");
    ASSERT_FALSE(alone.empty());
    for (const program_reads_frontend::read& r : alone) EXPECT_EQ(r.keys, e.keys.read(r.how));
    for (const wanted& w : cases)
      if (w.program == std::string_view(e.name)) {
        EXPECT_EQ(e.keys.read(w.how), w.keys);
      }
  }
  // A teacher's lesson takes what a lesson takes; "Your lessons" what a menu takes.
  const program_entry& curtain1 = registry()[3];
  ASSERT_STREQ(curtain1.name, "CURTAIN1");
  const std::string mine =
      std::regex_replace(lesson_file_text(curtain1.lesson()), std::regex("CURTAIN1"), "MINE");
  struct own_case {
    const char* program;
    program_keys keys;
    const char* first;  // and the keys that lead there
    const char* typed;
  };
  const own_case own_cases[] = {{"MINE", lesson_keys, "MINE", ""},
                                {your_lessons_program, registry()[0].keys, "ANNEX", "7{ENTER}"}};
  for (const own_case& c : own_cases) {
    SCOPED_TRACE(c.program);
    std::size_t its = 0;
    for (const program_reads_frontend::read& r :
         reads_of_a_run(c.first, c.typed, {{"mine.toml", mine}}))
      if (r.program == c.program) {
        ++its;
        EXPECT_EQ(r.keys, c.keys.read(r.how));
      }
    EXPECT_GT(its, 0u);
  }
}

// The programs record to, and read from, the learner the suite's maker hands in: a suite made
// without any run around it.
TEST(Registry, ProgramsAnswerToTheLearnerTheyAreMadeWith) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "kolvari-learner-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  struct removed {
    std::string path;
    ~removed() { fs::remove_all(path); }
  } remove_after{folder};
  const progress::day today = 20000;
  // Missed yesterday: due today.
  const progress::answer missed{progress::item::letter('b'), "c", progress::outcome::missed, 0,
                                today - 1, 600};
  progress::store answers = progress::store::open(folder + "/progress.sqlite");
  ASSERT_TRUE(answers.keeping());
  answers.record(missed);
  progress::session learner{answers, today};
  struct run_case {
    const char* program;
    float mode;
    const char* keys;
    progress::item_kind recorded;  // what its answer is recorded as
  };
  const run_case cases[] = {
      {"CURTAIN1", 2, "{WAIT 3}1{WAIT 3}1", progress::item_kind::sign},
      {"QUIZABC", 2, "{WAIT 3}a{WAIT 3}a", progress::item_kind::letter},
      {"REVIEW", 0, "{WAIT 3}x{ENTER}{WAIT 3}x{ENTER}", progress::item_kind::letter},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::size_t before = answers.answers().size();
    headless_frontend front;
    services rt(front, nullptr, key_source(parse_key_script(c.keys)));
    rt.mode = c.mode;
    suite programs(rt);
    add_programs(programs, learner);
    EXPECT_THROW(programs.run(c.program), run_ended);
    const std::vector<progress::answer> now = answers.answers();
    ASSERT_GT(now.size(), before);
    EXPECT_EQ(now[before].asked.kind, c.recorded);
    EXPECT_EQ(now[before].on, today);
    // REVIEW asks first what the learner's answers make due.
    if (std::string_view(c.program) == "REVIEW") {
      EXPECT_EQ(now[before].asked, missed.asked);
    }
  }
  // ANNEX's REVIEW row counts what the same learner has due.
  headless_frontend front;
  services rt(front, nullptr, key_source(parse_key_script("")));
  suite programs(rt);
  add_programs(programs, learner);
  EXPECT_THROW(programs.run("ANNEX"), run_ended);
  bool said = false;
  for (int row = 1; row <= 25; ++row)
    said |= rt.current_screen().row_text(row).find("due today") != std::string::npos;
  EXPECT_TRUE(said);
}

// The source text with its comments blanked out, so that only what the code says is read.
std::string code_without_comments(const std::string& text) {
  static const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/|<!--[\s\S]*?-->)");
  return std::regex_replace(text, comment, " ");
}

// What a front end may know of a program is what its entry says; a name in a front end's
// code would be a fact kept twice.
TEST(Registry, NoFrontEndNamesAProgram) {
  namespace fs = std::filesystem;
  const fs::path source = KOLVARI_SOURCE_DIR;
  std::vector<fs::path> files = {source / "app/web_main.cpp"};
  for (const char* folder : {"frontends/headless", "frontends/window", "frontends/web", "export"})
    for (const auto& f : fs::recursive_directory_iterator(source / folder)) {
      const std::string ext = f.path().extension().string();
      if (f.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".js" || ext == ".html"))
        files.push_back(f.path());
    }
  std::vector<std::string> names;
  for (const program_entry& e : registry()) names.emplace_back(e.name);
  names.emplace_back(your_lessons_program);
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& f : files) {
    std::ifstream in(f);
    ASSERT_TRUE(in) << f;
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = code_without_comments(text.str());
    for (const std::string& name : names) {
      const std::regex word("(^|[^A-Za-z0-9_-])" + name + "($|[^A-Za-z0-9_-])");
      EXPECT_FALSE(std::regex_search(code, word))
          << f.lexically_relative(source) << " names " << name;
    }
  }
}

}  // namespace
}  // namespace kolvari
