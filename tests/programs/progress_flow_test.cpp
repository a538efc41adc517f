// Progress as a learner makes it: a lesson's test kept answer by answer, REVIEW asking what
// the answers make due, PROGRESS adding them up, the CSV, and stores shared or cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "progress/store.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;
using progress::item;
using progress::outcome;

// A directory of its own for each test, removed with its contents when the test ends, so that no
// store carries answers from one test into another.
class temp_dir {
 public:
  temp_dir() {
    // mkdtemp writes the unique name over the X's in place, so it needs a string that it may
    // change.
    std::string pattern = ::testing::TempDir() + "kolvari-flow-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~temp_dir() {
    // With an error code, remove_all reports a failed removal without throwing, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Days are plain integers, so test_day + 1 is the day after. The tests that start child processes
// pass the same day as text with --date.
const int test_day = *progress::parse_day("2026-12-20");

// CURTAIN1's test as the clock picks its signs: the third (STAGE) and the seventh (THEATER)
// questions are answered wrong twice, the other eight right at the first try.
constexpr const char* two_misses =
    "{WAIT 3}3{WAIT 3}5{WAIT 3}1{WAIT 3}2{WAIT 3}1{WAIT 3}6{WAIT 3}5{WAIT 3}1{WAIT 3}2{WAIT 3}7"
    "{WAIT 3}2{WAIT 3}3";

// Runs a program against the store at the given path on a chosen day. Fixing the day keeps what is
// due independent of the real date, and several calls with one path act like a learner coming
// back.
testing::headless_run run_on(const std::string& program, const std::string& keys, const std::string& store,
                             int day, float mode = 0) {
  testing::run_setup setup;
  setup.mode = mode;
  setup.progress_path = store;
  setup.date = day;
  return testing::run_headless(program, keys, setup);
}

// What REVIEW asks first on `day`: its first question answered wrong twice, and read back.
item first_asked_by_review(const std::string& path, int day) {
  const std::size_t before = progress::store::open(path).answers().size();
  run_on("REVIEW", "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}", path, day);
  const auto after = progress::store::open(path).answers();
  // Two wrong tries decide one question, so exactly one answer must have been added. ASSERT macros
  // return without a value and cannot be used in a function that returns an item; hence the
  // failure is added by hand and an empty item is returned.
  if (after.size() != before + 1) {
    ADD_FAILURE() << "REVIEW kept " << after.size() - before << " answers";
    return {};
  }
  return after.back().asked;
}

TEST(ProgressFlow, ALessonTestIsKeptAnswerByAnswerAndItsTraceStaysAsItWas) {
  temp_dir dir;
  // The same keys are played with a store and without one; keeping progress must not change what
  // the lesson does.
  const auto kept = run_on("CURTAIN1", two_misses, dir / "p.sqlite", test_day, 2);
  const auto plain = testing::run_headless("CURTAIN1", two_misses, {.mode = 2});
  // Equal lengths are needed before the loop may read both traces with one index.
  ASSERT_EQ(kept.trace.size(), plain.trace.size());
  for (std::size_t i = 0; i < kept.trace.size(); ++i)
    EXPECT_EQ(kept.trace[i].args, plain.trace[i].args) << "line " << i;

  const auto answers = progress::store::open(dir / "p.sqlite").answers();
  // The twelve keys make ten answers: eight questions take one key each, STAGE and THEATER two
  // each.
  ASSERT_EQ(answers.size(), 10u);
  std::vector<std::string> missed;
  for (const auto& a : answers) {
    EXPECT_EQ(a.asked.kind, progress::item_kind::sign);
    EXPECT_EQ(a.asked.lesson, "CURTAIN1");
    EXPECT_EQ(a.on, test_day);
    if (a.result == outcome::missed) missed.push_back(a.asked.name);
  }
  EXPECT_EQ(missed, (std::vector<std::string>{"STAGE", "THEATER"}));
  // STAGE is the third question and gets 1, then 2; the answer keeps the last key typed.
  EXPECT_EQ(answers[2].typed, "2");  // the second wrong key decided
  EXPECT_EQ(answers[0].result, outcome::first_try);
  EXPECT_LT(answers[0].second, answers[9].second);
}

// What REVIEW asks on `day`, in order, every question answered wrong twice.
std::vector<item> asked_by_review(const std::string& path, int day) {
  // The store may already hold answers, so their number marks where this run's own begin.
  const std::size_t before = progress::store::open(path).answers().size();
  std::string keys;
  // Enough pairs of wrong tries for twelve questions.
  for (int q = 0; q < 12; ++q) keys += "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}";
  run_on("REVIEW", keys, path, day);
  std::vector<item> out;
  const auto after = progress::store::open(path).answers();
  for (std::size_t i = before; i < after.size(); ++i) out.push_back(after[i].asked);
  return out;
}

// A teacher's lesson of two signs; DROP may also be answered FALL.
constexpr const char* scenery_lesson = R"(format = 1
name = "SCENERY"
legend_lines = [{ row = 1, column = 1, text = "1=FLAT:2=DROP" }]

[[signs]]
word = "FLAT"
HAND_A = "BU10R6D10L6"
steps = ['head', 'draw "C0M130,140C3X" HAND_A', 'pause 2', 'draw "C0M130,140X" HAND_A']

[[signs]]
word = "DROP"
also = ["FALL"]
HAND_A = "BU6R6D6L6"
steps = ['head', 'draw "C0M150,120C3X" HAND_A', 'pause 2', 'draw "C0M150,120X" HAND_A']
)";

// A test with every question missed: no sign has the number 0.
std::string every_question_missed() {
  std::string keys;
  for (int q = 0; q < 10; ++q) keys += "{WAIT 5}0{WAIT 5}0";
  return keys;
}

// The program's run as the command line makes it, headless, and its trace.
std::vector<testing::trace_line> command_line_run(std::vector<std::string> args) {
  args.insert(args.end(), {"--headless", "--trace", "-"});
  const testing::finished done = testing::run_kolvari(args);
  EXPECT_EQ(done.status, 0) << done.err;
  std::istringstream in(done.out);
  return testing::parse_trace(in);
}

testing::headless_run run_with_lessons(const std::string& program, const std::string& keys,
                                       const std::string& store, int day,
                                       std::vector<lesson_source> lessons, float mode = 0) {
  testing::run_setup setup;
  setup.mode = mode;
  setup.progress_path = store;
  setup.date = day;
  setup.lessons = std::move(lessons);
  return testing::run_headless(program, keys, setup);
}

// What ANNEX's Review row says is due: the number, 0 for "nothing", -1 when it says no count.
int annex_due_count(const std::vector<testing::trace_line>& trace) {
  const std::regex row(R"("\>5\.  Review    -(\d+|nothing) due today: signs, letters, words" eol)");
  for (const testing::trace_line& l : trace) {
    std::smatch m;
    if (l.event == "print" && std::regex_match(l.args, m, row))
      return m[1] == "nothing" ? 0 : std::stoi(m[1]);
  }
  return -1;
}

std::vector<std::string> printed(const std::vector<testing::trace_line>& trace) {
  std::vector<std::string> out;
  for (const testing::trace_line& l : trace)
    if (l.event == "print") out.push_back(l.args);
  return out;
}

// Each source a lesson comes from keeps its test's answers as a built-in lesson does: the CSV
// has them, the next day ANNEX counts them due, REVIEW asks a missed sign first, and PROGRESS
// lists the lesson with what is still due.
TEST(ProgressFlow, EveryLessonSourceKeepsItsAnswersForReviewProgressAndTheCsv) {
  temp_dir dir;
  const std::string file = dir / "scenery.toml";
  fs::create_directories(dir / "folder");
  std::ofstream(file) << scenery_lesson;
  std::ofstream(dir / "folder/scenery.toml") << scenery_lesson;
  using runner = std::function<std::vector<testing::trace_line>(
      bool lesson_test, const std::string& keys, const std::string& store, int day)>;
  auto common = [](const std::string& keys, const std::string& store, int day) {
    return std::vector<std::string>{
        "--mode", "2", "--progress", store, "--date", progress::format_day(day), "--keys", keys};
  };
  struct source_case {
    const char* source;
    const char* lesson;
    runner run;
  };
  const std::vector<source_case> cases = {
      {"built in", "CURTAIN1",
       [&](bool lesson_test, const std::string& keys, const std::string& store, int day) {
         std::vector<std::string> args = {lesson_test ? "CURTAIN1" : "ANNEX"};
         for (const std::string& a : common(keys, store, day)) args.push_back(a);
         return command_line_run(args);
       }},
      {"--lesson FILE", "SCENERY",
       [&](bool lesson_test, const std::string& keys, const std::string& store, int day) {
         // The next day the learner starts it again and goes on to ANNEX through Your lessons.
         std::vector<std::string> args = {"--lesson", file};
         for (const std::string& a :
              common(lesson_test ? keys : "{ESC}{WAIT 1}{ESC}" + keys, store, day))
           args.push_back(a);
         return command_line_run(args);
       }},
      {"--lessons DIR", "SCENERY",
       [&](bool lesson_test, const std::string& keys, const std::string& store, int day) {
         // From ANNEX: Your lessons, the first of them, a test without sound.
         const std::string to_test = "{WAIT 1}" + testing::your_lessons_key() +
                                     "{ENTER}{WAIT 1}1{ENTER}{WAIT 1}T{ENTER}{WAIT 1}N{ENTER}";
         std::vector<std::string> args = {"ANNEX", "--lessons", dir / "folder"};
         for (const std::string& a : common(lesson_test ? to_test + keys : keys, store, day))
           args.push_back(a);
         return command_line_run(args);
       }},
      // The page hands the run the lessons kept in its storage, as these are.
      {"kept on the page", "SCENERY",
       [&](bool lesson_test, const std::string& keys, const std::string& store, int day) {
         return run_with_lessons(lesson_test ? "SCENERY" : "ANNEX", keys, store, day,
                                 {{"kept on the page: SCENERY", scenery_lesson}}, 2)
             .trace;
       }},
  };
  // A failed assertion ends its own case only.
  auto check = [&](const source_case& c, const std::string& store) {
    c.run(true, every_question_missed(), store, test_day);
    const auto answers = progress::store::open(store).answers();
    ASSERT_EQ(answers.size(), 10u);
    std::set<std::string> missed;
    for (const auto& a : answers) {
      EXPECT_EQ(a.asked, item::sign(c.lesson, a.asked.name));
      EXPECT_EQ(a.result, outcome::missed);
      EXPECT_EQ(a.on, test_day);
      missed.insert(a.asked.name);
    }
    const testing::finished csv = testing::run_kolvari({"progress", "--csv", "--progress", store});
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 11) << csv.out;
    EXPECT_EQ(csv.out.find(",sign,"), csv.out.find(",sign," + std::string(c.lesson) + ","));

    // The next day: ANNEX's count, REVIEW's first question missed and Esc at its second, then
    // PROGRESS.
    const auto next_day = c.run(
        false,
        "{WAIT 1}5{ENTER}{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}{WAIT 60}{ESC}{WAIT 5}6{ENTER}{WAIT 5}",
        store, test_day + 1);
    EXPECT_EQ(annex_due_count(next_day), static_cast<int>(missed.size()));
    const auto after = progress::store::open(store).answers();
    ASSERT_EQ(after.size(), 11u);
    EXPECT_EQ(after[10].asked.lesson, c.lesson);
    EXPECT_TRUE(missed.count(after[10].asked.name)) << after[10].asked.name;
    EXPECT_EQ(after[10].on, test_day + 1);
    // Learned none; due, the missed signs but the one REVIEW has just missed again.
    std::string row = c.lesson;
    row.resize(10, ' ');
    const auto prints = printed(next_day);
    const auto listed = std::find_if(prints.begin(), prints.end(), [&](const std::string& p) {
      return p.rfind("\"" + row, 0) == 0;
    });
    ASSERT_NE(listed, prints.end()) << "PROGRESS does not list " << c.lesson;
    std::istringstream counts(listed->substr(row.size() + 1));
    int learned = -1, due = -1, fresh = -1;
    counts >> learned >> due >> fresh;
    EXPECT_EQ(learned, 0);
    EXPECT_EQ(due, static_cast<int>(missed.size()) - 1);
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].source);
    check(cases[i], dir / ("store" + std::to_string(i) + ".sqlite"));
  }
}

// ANNEX's count is what REVIEW asks before its new items, on the same store and day: a sign of a
// lesson not in the run, a word its lesson no longer has and an item due later are not counted.
TEST(ProgressFlow, AnnexCountsWhatReviewAsksBeforeItsNewItems) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    auto s = progress::store::open(path);
    const int before = test_day - 1;
    s.record({item::sign("CURTAIN1", "THEATER"), "2", outcome::missed, 0, before, 10});
    s.record({item::letter('Q'), "O", outcome::missed, 0, before, 20});
    s.record({item::word("CAT"), "COT", outcome::missed, 1.5, before, 30});
    s.record({item::sign("SCENERY", "DROP"), "1", outcome::missed, 0, before, 40});
    s.record({item::sign("GONE", "CURTAIN"), "1", outcome::missed, 0, before, 50});
    s.record({item::sign("SCENERY", "WING"), "1", outcome::missed, 0, before, 60});
    s.record({item::sign("CURTAIN2", "SCENE"), "2", outcome::first_try, 0, before, 70});
  }
  const std::vector<lesson_source> lessons = {{"scenery", scenery_lesson}};
  const int shown = annex_due_count(run_with_lessons("ANNEX", "", path, test_day, lessons).trace);
  EXPECT_EQ(shown, 4);

  const std::size_t kept = progress::store::open(path).answers().size();
  std::string keys;
  for (int q = 0; q < 8; ++q) keys += "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}";
  run_with_lessons("REVIEW", keys, path, test_day, lessons);
  const auto answers = progress::store::open(path).answers();
  std::set<item> asked_before;
  for (std::size_t i = 0; i < kept; ++i) asked_before.insert(answers[i].asked);
  int due_asked = 0;
  for (std::size_t i = kept; i < answers.size() && asked_before.count(answers[i].asked); ++i)
    ++due_asked;
  EXPECT_EQ(due_asked, shown);
  ASSERT_GT(answers.size(), kept + static_cast<std::size_t>(due_asked));
  EXPECT_FALSE(asked_before.count(answers[kept + static_cast<std::size_t>(due_asked)].asked));

  // Everything answered today is due another day; without a store the row is as it ever was.
  EXPECT_EQ(annex_due_count(run_with_lessons("ANNEX", "", path, test_day, lessons).trace), 0);
  const auto without = testing::run_headless("ANNEX", "");
  EXPECT_EQ(annex_due_count(without.trace), -1);
  const auto rows = printed(without.trace);
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "\">5.  Review    -what is due again: signs, letters, words\" eol"),
            rows.end());
}

// A sign missed twice is signed once more at Slow's timing, with "NO, IT WAS" and its word on
// the screen while it is signed.
TEST(ProgressFlow, ReviewSignsAMissedSignOnceMoreSlowlyUnderItsWord) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  progress::store::open(path).record(
      {item::sign("CURTAIN1", "THEATER"), "2", outcome::missed, 0, test_day - 1, 0});
  const std::string keys = "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}{WAIT 200}";
  testing::run_setup setup;
  setup.progress_path = dir / "look.sqlite";  // the store of the runs that only look
  setup.date = test_day;
  fs::copy_file(path, setup.progress_path);
  const auto run = testing::run_headless("REVIEW", keys, setup);
  const auto verdict =
      std::find_if(run.trace.begin(), run.trace.end(), [](const testing::trace_line& l) {
        return l.event == "print" && l.args == "\"NO, IT WAS THEATER\"";
      });
  ASSERT_NE(verdict, run.trace.end());
  auto waits = [](auto from, auto to) {
    std::vector<std::pair<double, double>> out;  // when, how long
    for (auto l = from; l != to; ++l)
      if (l->event == "pause" || l->event == "hold") out.push_back({l->t, std::stod(l->args)});
    return out;
  };
  const auto first_key =
      std::find_if(run.trace.begin(), run.trace.end(),
                   [](const testing::trace_line& l) { return l.event == "key"; });
  const auto next_question =
      std::find_if(verdict, run.trace.end(), [](const testing::trace_line& l) {
        return l.event == "print" && l.args.rfind("\"REVIEW 2 OF", 0) == 0;
      });
  const auto first = waits(run.trace.begin(), first_key), again = waits(verdict, next_question);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(again.size(), first.size() + 1);  // and the wait before the next question
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(again[i].second, 2 * first[i].second) << i;
  EXPECT_EQ(again.back().second, 2);

  // At the first hold of each showing the same picture stands; the second under its word.
  auto screen_at = [&](double t) {
    fs::remove(setup.progress_path);
    fs::copy_file(path, setup.progress_path);
    testing::run_setup at = setup;
    at.max_seconds = t + 0.25;
    return testing::run_headless("REVIEW", keys, at).final_screen();
  };
  const screen shown = screen_at(first[0].first), replayed = screen_at(again[0].first);
  // The hands may cross the verdict's last letter.
  EXPECT_EQ(testing::trimmed_row(replayed, 21).rfind("NO, IT WAS THEATE", 0), 0u);
  EXPECT_EQ(testing::trimmed_row(shown, 21), "");
  int ink = 0, differ = 0;
  for (int y = 8; y < 160; ++y)
    for (int x = 0; x < 320; ++x) {
      ink += shown.pixel(x, y) != 0;
      differ += shown.pixel(x, y) != replayed.pixel(x, y);
    }
  EXPECT_GT(ink, 200);
  EXPECT_EQ(differ, 0);
}

// Lessons beyond PROGRESS's rows: those asked stay listed, one row counts the rest, and the
// texts below end above the chart.
TEST(ProgressFlow, ProgressListsTheLessonsAskedWhenTheyDoNotAllFit) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  std::vector<lesson_source> lessons;
  for (char c = 'A'; c <= 'I'; ++c) {
    std::string text = scenery_lesson;
    text.replace(text.find("SCENERY"), 7, std::string("SCENE-") + c);
    lessons.push_back({std::string("scene ") + c, text});
  }
  progress::store::open(path).record(
      {item::sign("SCENE-I", "FLAT"), "1", outcome::first_try, 0, test_day, 0});
  const screen s = run_with_lessons("PROGRESS", "", path, test_day, lessons).final_screen();
  // Never asked, HEARTS, MOODS and SCENE-A to SCENE-H give way, from the last; a blank row
  // between two.
  std::vector<std::string> rows;
  for (int r = 4; r <= 16; ++r) {
    const std::string row = testing::trimmed_row(s, r);
    rows.push_back(row.substr(0, row.find(' ', 4)));
  }
  // Four rows in the registry's order, the one asked, and a row for the rest.
  const std::string more = std::to_string(built_in_lessons().size() + lessons.size() - 5);
  EXPECT_EQ(rows,
            (std::vector<std::string>{"CURTAIN1", "", "CURTAIN2", "", "CURTAIN3", "", "TRAITS", "",
                                      "SCENE-I", "", "AND " + more, "", "MISSED"}));
  EXPECT_EQ(testing::trimmed_row(s, 14), "AND " + more + " MORE LESSONS");
  EXPECT_EQ(testing::trimmed_row(s, 12), "SCENE-I           1     0     1");
  // The tallest bar reaches row 17: nothing is written from there to the chart's dates.
  for (int r = 17; r <= 22; ++r) {
    const std::string row = testing::trimmed_row(s, r);
    EXPECT_TRUE(std::none_of(row.begin(), row.end(), [](char c) { return std::isalnum(c); }))
        << r << ": " << row;
  }
  EXPECT_EQ(testing::trimmed_row(s, 25), "COMFORTABLE SPEED: NOT YET KNOWN");
}

// Another answer a sign's file accepts counts as right, as the word does; others do not.
TEST(ProgressFlow, ReviewTakesTheOtherAnswersASignAccepts) {
  temp_dir dir;
  const std::vector<lesson_source> lessons = {{"scenery", scenery_lesson}};
  struct answer_case {
    std::string typed;
    outcome kept;
  };
  for (const answer_case& c : std::vector<answer_case>{{"fall", outcome::first_try},
                                                       {"DROP", outcome::first_try},
                                                       {"FALLS", outcome::missed}}) {
    SCOPED_TRACE(c.typed);
    const std::string path = dir / (c.typed + ".sqlite");
    progress::store::open(path).record(
        {item::sign("SCENERY", "DROP"), "1", outcome::missed, 0, test_day - 1, 0});
    run_with_lessons("REVIEW",
                     "{WAIT 30}" + c.typed + "{ENTER}{WAIT 30}" + c.typed + "{ENTER}{WAIT 30}",
                     path, test_day, lessons);
    const auto answers = progress::store::open(path).answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].asked, item::sign("SCENERY", "DROP"));
    EXPECT_EQ(answers[1].result, c.kept);
  }
}

TEST(ProgressFlow, QuizabcAndQuizwordKeepEveryQuestion) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  // QUIZWORD has to run first: both programs add to one store, and the checks below expect the
  // word at index 0 and the letter at index 1.
  run_on("QUIZWORD", "{WAIT 2}4{ENTER}{WAIT 30}QQ{ENTER}{WAIT 5}QQ{ENTER}{WAIT 30}", path, test_day, 3);
  // Two Qs: the first question is decided, right at once if it asked Q, else missed.
  run_on("QUIZABC", "{WAIT 5}Q{WAIT 5}Q", path, test_day);
  const auto answers = progress::store::open(path).answers();
  // A lower bound, because keys left after a decided question may answer further ones.
  ASSERT_GE(answers.size(), 2u);
  EXPECT_EQ(answers[0].asked.kind, progress::item_kind::word);
  EXPECT_EQ(answers[0].typed, "QQ");
  EXPECT_EQ(answers[0].result, outcome::missed);
  EXPECT_EQ(answers[0].speed, 1.5);
  EXPECT_EQ(answers[1].asked.kind, progress::item_kind::letter);
  EXPECT_EQ(answers[1].typed, "Q");
  // The test does not know which letter was asked, so it derives the expected outcome from the
  // stored name.
  EXPECT_EQ(answers[1].result, answers[1].asked.name == "Q" ? outcome::first_try : outcome::missed);
}

TEST(ProgressFlow, ReviewSpellsAMissedWordAgainWithItsLetters) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  // A word missed the day before is what makes REVIEW ask CAT on the test day. The store is a
  // temporary, gone before the run opens the same path.
  progress::store::open(path).record({item::word("CAT"), "COT", outcome::missed, 1.5, test_day - 1, 0});
  const auto run = run_on("REVIEW", "{WAIT 30}DOG{ENTER}{WAIT 30}DOT{ENTER}{WAIT 30}", path, test_day);
  const auto prints = run.args_of("print");
  const auto verdict = std::find(prints.begin(), prints.end(), "\"NO, IT WAS CAT\"");
  ASSERT_NE(verdict, prints.end());
  // After the verdict each letter is printed on its own, traced as the letter in quotes followed
  // by " eol". That makes seven characters with the letter at index 1; longer or shorter prints
  // are skipped.
  std::string spelled;
  for (auto p = verdict; p != prints.end(); ++p)
    if (p->size() == 7 && p->compare(3, 4, " eol") == 0) spelled += (*p)[1];
  EXPECT_EQ(spelled, "CAT");
  const auto kept = progress::store::open(path).answers();
  EXPECT_EQ(kept.back().result, outcome::missed);
  // DOG was the first wrong try and DOT the second, which decided the question.
  EXPECT_EQ(kept.back().typed, "DOT");
}

TEST(ProgressFlow, ReviewAsksTheMissedSignFirstAndTheRightOnesDaysLater) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  run_on("CURTAIN1", two_misses, path, test_day, 2);
  // THEATER was missed and then right in the same test: only STAGE's last answer is a miss.
  // After it come new signs, never one answered right the day before.
  const auto next_day = asked_by_review(path, test_day + 1);
  // Must hold before the first element is read; it also keeps the loop below from passing on an
  // empty list.
  ASSERT_FALSE(next_day.empty());
  EXPECT_EQ(next_day[0], item::sign("CURTAIN1", "STAGE"));
  for (std::size_t i = 1; i < next_day.size(); ++i) EXPECT_NE(next_day[i].lesson, "CURTAIN1");

  // The first day a sign answered right falls due, REVIEW asks it.
  int first_due = 0;
  // Looks for the earliest due day among the lesson's signs other than STAGE, with 0 standing for
  // none found yet. The states are read after the next day's review, which asked no other sign of
  // CURTAIN1, so these due days still come from the lesson's test.
  for (const auto& s : progress::store::open(path).states())
    if (s.what.lesson == "CURTAIN1" && s.what.name != "STAGE" && (first_due == 0 || s.due < first_due))
      first_due = s.due;
  // Also fails if no such sign was found, since first_due is then still 0.
  ASSERT_GT(first_due, test_day + 1);
  // One of these signs is enough: the review may mix in STAGE, signs of other lessons or new ones.
  const auto later = asked_by_review(path, first_due);
  EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](const item& i) {
    return i.lesson == "CURTAIN1" && i.name != "STAGE";
  }));
}

TEST(ProgressFlow, ReviewBringsInNewSignsWhenNothingIsDueAndSaysWhenTheNextIs) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  // A store never asked anything: three new signs, the lessons' first, then the offer.
  const auto run = run_on("REVIEW",
                          "{WAIT 60}PRODUCE{ENTER}{WAIT 60}DIRECT{ENTER}{WAIT 60}THEATER{ENTER}{WAIT 30}",
                          path, test_day);
  const auto answers = progress::store::open(path).answers();
  // Exactly three: the run stops at the offer of more new signs, which the keys leave unanswered.
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& a : answers) EXPECT_EQ(a.result, outcome::first_try) << a.asked.name;
  EXPECT_EQ(answers[2].asked, item::sign("CURTAIN1", "THEATER"));
  const auto prints = run.args_of("print");
  // Searches for part of a print, because the traced text also holds quotes and may hold more
  // words.
  const auto says = [&](const std::string& text) {
    for (const auto& p : prints)
      if (p.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(says("NOTHING MORE IS DUE TODAY."));
  // The expected date is read from the store after the run, so it takes in the three answers just
  // given.
  EXPECT_TRUE(says("THE NEXT IS DUE ON " + progress::format_day(*progress::store::open(path).next_due())));
  EXPECT_NE(testing::trimmed_row(run.final_screen(), 16).find("NEW ITEMS (Y/N)"), std::string::npos);
}

TEST(ProgressFlow, ReviewAsksLettersConfusedOftenAndEscGoesBackToAnnex) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    // The inner block closes this store before REVIEW opens the same file.
    auto s = progress::store::open(path);
    // BAT and BUT both have B where CAT has C, so C is misread twice, while A is misread only
    // once, as U. That makes C the letter to ask.
    for (const char* typed : {"BAT", "BUT"})
      s.record({item::word("CAT"), typed, outcome::missed, 1.5, test_day - 5, 0});
    // Every word answered is due long after the test day.
    s.record({item::word("CAT"), "CAT", outcome::first_try, 1.5, test_day - 1, 0});
  }
  // This check itself adds a missed answer to the store; the Esc run below starts from there.
  EXPECT_EQ(first_asked_by_review(path, test_day), item::letter('C'));
  const auto run = run_on("REVIEW", "{WAIT 30}{ESC}", path, test_day);
  // Position 7 is column 8, where ANNEX puts its title.
  EXPECT_EQ(testing::trimmed_row(run.final_screen(), 1).find("More Choices"), 7u);
}

TEST(ProgressFlow, ProgressShowsWhatTheAnswersImply) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  run_on("CURTAIN1", two_misses, path, test_day, 2);
  const auto on_the_day = run_on("PROGRESS", "", path, test_day);
  const auto& screen = on_the_day.final_screen();
  EXPECT_EQ(testing::trimmed_row(screen, 1), "PROGRESS ON 2026-12-20");
  EXPECT_EQ(testing::trimmed_row(screen, 4), "CURTAIN1          6     0     0");
  EXPECT_EQ(testing::trimmed_row(screen, 5), "");
  EXPECT_EQ(testing::trimmed_row(screen, 6), "CURTAIN2          0     0     7");
  // The sixth row: HEARTS, the last of the six lessons, or with a lesson more how many more.
  const std::size_t lessons = built_in_lessons().size();
  EXPECT_EQ(testing::trimmed_row(screen, 14), lessons == 6 ? "HEARTS            0     0     8"
                                                           : "AND " + std::to_string(lessons - 5) + " MORE LESSONS");
  EXPECT_EQ(testing::trimmed_row(screen, 16), "MISSED MOST: STAGE 1/1, THEATER 1/3");
  EXPECT_EQ(testing::trimmed_row(screen, 23), " NOV 21          DEC 6           DEC 20");
  EXPECT_EQ(testing::trimmed_row(screen, 24), "ANSWERS A DAY, 30 DAYS (MOST 10) <ESC>");
  // The day's bar stands at the right end, full height; the day before has none.
  const int bottom = 174, right = 10 + 29 * 10;
  EXPECT_NE(screen.pixel(right + 3, bottom - 40), 0);
  EXPECT_EQ(screen.pixel(right - 7, bottom - 1), 0);

  const auto next_day = run_on("PROGRESS", "", path, test_day + 1);
  EXPECT_EQ(testing::trimmed_row(next_day.final_screen(), 4), "CURTAIN1          6     1     0");
}

// Under the chart, the first day's date starts under its bar, the middle day's (the 16th)
// and the last day's stand under theirs, across a year's end and a leap day.
TEST(ProgressFlow, TheChartHasItsFirstMiddleAndLastDatesUnderIt) {
  const struct {
    const char* today;
    const char* first;
    const char* middle;
    const char* last;
  } cases[] = {
      {"2027-01-04", "DEC 6", "DEC 21", "JAN 4"},
      {"2028-03-10", "FEB 10", "FEB 25", "MAR 10"},
      {"2026-12-20", "NOV 21", "DEC 6", "DEC 20"},
  };
  const int left = 10, step = 10, bar = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.today);
    temp_dir dir;
    const std::string row = testing::trimmed_row(
        run_on("PROGRESS", "", dir / "p.sqlite", *progress::parse_day(c.today)).final_screen(), 23);
    // Where a date's text lies, in pixels, and that the bar of its day is under it.
    const auto spans_bar = [&](const char* date, int k) {
      const std::size_t at = row.find(date);
      if (at == std::string::npos) return false;
      const int from = static_cast<int>(at) * 8,
                to = from + static_cast<int>(std::strlen(date)) * 8;
      const int bar_from = left + step * k;
      return from <= bar_from + bar && to >= bar_from;
    };
    EXPECT_TRUE(spans_bar(c.first, 0)) << row;
    EXPECT_TRUE(spans_bar(c.middle, 15)) << row;
    EXPECT_TRUE(spans_bar(c.last, 29)) << row;
    EXPECT_EQ(row.find(c.first), 1u) << row;
    EXPECT_EQ(row.size() - row.rfind(c.last), std::strlen(c.last)) << row;
  }
}

TEST(ProgressFlow, TheCsvListsEveryAnswer) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  run_on("CURTAIN1", two_misses, path, test_day, 2);
  testing::child csv({"progress", "--csv", "--progress", path});
  const auto done = csv.wait();
  EXPECT_EQ(done.status, 0) << done.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = done.out.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(done.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "day,time,kind,lesson,item,typed,outcome,speed,learner");
  EXPECT_EQ(lines[3], "2026-12-20,00:00:17,sign,CURTAIN1,STAGE,2,missed,,");
}

TEST(ProgressFlow, ABadStoreGivesOneNoticeAndTheRunGoesOn) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    // The inner block closes the file, so the text is on disk before the child opens it.
    std::ofstream junk(path);
    junk << "not a store at all, but somebody's notes";
  }
  testing::child run({"CURTAIN1", "--headless", "--mode", "2", "--progress", path, "--date",
                      "2026-12-20", "--keys", two_misses});
  const auto done = run.wait();
  EXPECT_EQ(done.status, 0);
  // One line end on the error output means one notice for the whole run, though the test goes on
  // to answer ten questions.
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
  std::ifstream in(path);
  // The file must be left exactly as it was, neither replaced by a new store nor added to.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a store at all, but somebody's notes");
}

// Returns "ok" for a sound database, otherwise the problems SQLite reports run together. If the
// file cannot be opened the result is empty, which is not "ok" either.
std::string integrity_of(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  // Opening read-only keeps the check from creating a file where there is none.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* o, int, char** v, char**) {
          *static_cast<std::string*>(o) += v[0] ? v[0] : "";
          // Any other value would make sqlite3_exec stop before the remaining rows.
          return 0;
        },
        &out, nullptr);
  sqlite3_close(db);
  return out;
}

// Many games one after another: whatever the later games pick, every question is answered.
std::string many_games() {
  std::string keys;
  // Enter is no answer in a game, and a digit none at the play-again question.
  for (int game = 0; game < 8; ++game) {
    // Ten questions with at most two tries each take no more than 20 keys, so 22 finish any game.
    // The spare digits fall on the play-again question, which ignores them until the Y.
    for (int key = 0; key < 22; ++key) keys += "{WAIT 1}1{ENTER}";
    keys += "{WAIT 1}Y{ENTER}";
  }
  return keys;
}

// Flattens each answer to one line, in the order the store gives them, so that two stores can be
// compared with plain equality. The second is included, so a shifted time counts as a difference.
std::vector<std::string> answers_as_text(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& a : progress::store::open(path).answers())
    out.push_back(a.asked.name + " " + a.typed + " " + progress::outcome_name(a.result) + " " +
                  std::to_string(a.second));
  return out;
}

std::vector<std::string> copy_args(const std::string& path) {
  return {"CURTAIN1", "--headless", "--mode", "2", "--progress", path, "--date", "2026-12-20",
          "--keys", many_games()};
}

// A run alone sets the measure: two copies with the same keys on one store must leave exactly
// twice as many answers.
TEST(ProgressFlow, TwoCopiesAnsweringAtOnceLoseNothing) {
  temp_dir dir;
  testing::child alone(copy_args(dir / "alone.sqlite"));
  ASSERT_EQ(alone.wait().status, 0);
  const std::size_t one_run = answers_as_text(dir / "alone.sqlite").size();
  // Makes sure that the copies write often enough for their writes to meet.
  ASSERT_GE(one_run, 50u);

  // Both children are created before either is waited for, so that they run side by side.
  testing::child first(copy_args(dir / "shared.sqlite")), second(copy_args(dir / "shared.sqlite"));
  const auto a = first.wait(), b = second.wait();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  // A copy that could not write at once must not complain either; both error outputs have to be
  // empty.
  EXPECT_EQ(a.err + b.err, "");
  EXPECT_EQ(answers_as_text(dir / "shared.sqlite").size(), 2 * one_run);
}

TEST(ProgressFlow, ACopyKilledInTheMiddleOfATestLeavesEveryAnswerBeforeTheKill) {
  temp_dir dir;
  const auto started = std::chrono::steady_clock::now();
  testing::child whole(copy_args(dir / "whole.sqlite"));
  ASSERT_EQ(whole.wait().status, 0);
  // The length of a full run on this machine sets the moments of the kills below, so no fixed
  // delay has to suit every machine.
  const auto took = std::chrono::steady_clock::now() - started;
  const auto all = answers_as_text(dir / "whole.sqlite");

  // Kills one copy after a fifth and another after half of the full time, each on a store of its
  // own.
  for (const int part : {5, 2}) {
    SCOPED_TRACE(part);
    const std::string path = dir / ("cut" + std::to_string(part) + ".sqlite");
    testing::child cut(copy_args(path));
    std::this_thread::sleep_for(took / part);
    // SIGKILL cannot be caught, so the copy gets no chance to close its store; only what it had
    // already written can be found.
    cut.signal(SIGKILL);
    // The process must be gone before its file is examined.
    cut.wait();
    // The kill may come before the store has been created, and then there is nothing to check.
    if (fs::exists(path)) {
      EXPECT_EQ(integrity_of(path), "ok");
    }
    // Whatever was kept is the whole run's first answers, each as it was given.
    const auto kept = answers_as_text(path);
    // std::equal with three iterators reads as many elements from all as kept has, so kept must
    // not be the longer one. Having kept nothing passes, being a beginning of the whole run too.
    ASSERT_LE(kept.size(), all.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
  }
}

// Answers kept of a lesson that is no longer here (a teacher's file taken away): REVIEW asks
// none of them, on the day they fall due or any day after, and goes on with the rest.
TEST(ProgressFlow, ReviewSkipsTheAnswersOfALessonNoLongerHere) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    auto s = progress::store::open(path);
    s.record({item::sign("SCENERY", "FLAT"), "FLAT", outcome::first_try, 0, test_day - 1, 0});
    s.record({item::sign("SCENERY", "DROP"), "DRIP", outcome::missed, 0, test_day - 1, 0});
    s.record({item::sign("SCENERY", "WING"), "WING", outcome::second_try, 0, test_day - 1, 0});
  }
  std::vector<int> days;
  for (const auto& st : progress::store::open(path).states()) days.push_back(st.due);
  ASSERT_EQ(days.size(), 3u);
  days.push_back(*std::max_element(days.begin(), days.end()) + 30);
  for (const int day : days) {
    SCOPED_TRACE(progress::format_day(day));
    const std::size_t before = progress::store::open(path).answers().size();
    testing::child run({"REVIEW", "--headless", "--progress", path, "--date",
                        progress::format_day(day), "--keys",
                        "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}{WAIT 60}"});
    const auto done = run.wait(60);
    EXPECT_EQ(done.status, 0) << done.err;
    const auto after = progress::store::open(path).answers();
    ASSERT_EQ(after.size(), before + 1) << "REVIEW asked no question";
    EXPECT_NE(after.back().asked.lesson, "SCENERY") << after.back().asked.name;
  }
}

// REVIEW's end screen names a day only when it is one to come: an item due today that it
// cannot ask (its lesson gone) is no next day.
TEST(ProgressFlow, ReviewsEndScreenNeverNamesTodayAsTheNextDay) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  progress::store::open(path).record(
      {item::sign("SCENERY", "FLAT"), "FLAT", outcome::first_try, 0, test_day - 1, 0});
  const int due_today = progress::store::open(path).states().at(0).due;
  ASSERT_GT(due_today, test_day - 1);
  // The three new signs, the lessons' first, answered right: then nothing more is due.
  const auto run = run_on(
      "REVIEW", "{WAIT 60}PRODUCE{ENTER}{WAIT 60}DIRECT{ENTER}{WAIT 60}THEATER{ENTER}{WAIT 30}",
      path, due_today);
  const auto answers = progress::store::open(path).answers();
  ASSERT_EQ(answers.size(), 4u);
  const screen& end = run.final_screen();
  EXPECT_EQ(testing::trimmed_row(end, 8), "     NOTHING MORE IS DUE TODAY.");
  const std::string next = testing::trimmed_row(end, 10);
  const std::string named = "     THE NEXT IS DUE ON ";
  if (next.rfind(named, 0) == 0) {
    const auto day = progress::parse_day(next.substr(named.size(), 10));
    ASSERT_TRUE(day) << next;
    EXPECT_GT(*day, due_today) << next;
  } else {
    EXPECT_EQ(next, "     NOTHING IS WAITING FOR ANOTHER DAY.");
  }
  EXPECT_NE(testing::trimmed_row(end, 16).find("NEW ITEMS (Y/N)"), std::string::npos);
}

// PROGRESS's chart: a bar for each of the 30 days, the oldest at the left, each 7 pixels wide
// and 10 apart, as tall as its answers against the most in a day; a day without answers has
// no bar, only the base line.
TEST(ProgressFlow, ProgressDrawsABarEveryTenPixelsForEachDayWithAnswers) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  // Answers on days back from the test day: the oldest shown, three days in a row, gaps.
  const std::vector<std::pair<int, int>> per_day = {{29, 1}, {28, 2}, {27, 4},
                                                    {15, 3}, {1, 2},  {0, 4}};
  {
    auto s = progress::store::open(path);
    for (const auto& [back, count] : per_day)
      for (int n = 0; n < count; ++n)
        s.record(
            {item::sign("CURTAIN1", "STAGE"), "STAGE", outcome::first_try, 0, test_day - back, n});
  }
  const auto shown = run_on("PROGRESS", "", path, test_day);
  const screen& chart = shown.final_screen();
  EXPECT_EQ(testing::trimmed_row(chart, 24), "ANSWERS A DAY, 30 DAYS (MOST 4) <ESC>");
  const int bottom = 174, left = 10, height = 40;
  for (int k = 0; k < 30; ++k) {
    int answers = 0;
    for (const auto& [back, count] : per_day)
      if (29 - back == k) answers = count;
    const int x = left + 10 * k;
    SCOPED_TRACE("day " + std::to_string(k) + ", from x " + std::to_string(x));
    for (int dx = 0; dx < 10; ++dx) {
      EXPECT_EQ(chart.pixel(x + dx, bottom - 1) != 0, answers > 0 && dx < 7) << "x " << x + dx;
      EXPECT_NE(chart.pixel(x + dx, bottom), 0) << "the base line at x " << x + dx;
    }
    if (answers == 0) continue;
    const int top = bottom - answers * height / 4;
    for (const int dx : {0, 3, 6}) {
      EXPECT_NE(chart.pixel(x + dx, top), 0) << "x " << x + dx;
      EXPECT_EQ(chart.pixel(x + dx, top - 1), 0) << "x " << x + dx;
    }
  }
  for (int x = left + 300; x < 320; ++x)
    EXPECT_EQ(chart.pixel(x, bottom - 1), 0) << "right of the chart, x " << x;
}

}  // namespace
}  // namespace kolvari
