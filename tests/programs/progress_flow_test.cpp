// Progress as a learner makes it: a lesson's test kept answer by answer, REVIEW asking what
// the answers make due, PROGRESS adding them up, the CSV, and stores shared or cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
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

class temp_dir {
 public:
  temp_dir() {
    std::string pattern = ::testing::TempDir() + "kolvari-flow-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~temp_dir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

const int test_day = *progress::parse_day("2026-12-20");

// CURTAIN1's test as the clock picks its signs: the third (STAGE) and the seventh (THEATER)
// questions are answered wrong twice, the other eight right at the first try.
constexpr const char* two_misses =
    "{WAIT 3}3{WAIT 3}5{WAIT 3}1{WAIT 3}2{WAIT 3}1{WAIT 3}6{WAIT 3}5{WAIT 3}1{WAIT 3}2{WAIT 3}7"
    "{WAIT 3}2{WAIT 3}3";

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
  if (after.size() != before + 1) {
    ADD_FAILURE() << "REVIEW kept " << after.size() - before << " answers";
    return {};
  }
  return after.back().asked;
}

TEST(ProgressFlow, ALessonTestIsKeptAnswerByAnswerAndItsTraceStaysAsItWas) {
  temp_dir dir;
  const auto kept = run_on("CURTAIN1", two_misses, dir / "p.sqlite", test_day, 2);
  const auto plain = testing::run_headless("CURTAIN1", two_misses, {.mode = 2});
  ASSERT_EQ(kept.trace.size(), plain.trace.size());
  for (std::size_t i = 0; i < kept.trace.size(); ++i)
    EXPECT_EQ(kept.trace[i].args, plain.trace[i].args) << "line " << i;

  const auto answers = progress::store::open(dir / "p.sqlite").answers();
  ASSERT_EQ(answers.size(), 10u);
  std::vector<std::string> missed;
  for (const auto& a : answers) {
    EXPECT_EQ(a.asked.kind, progress::item_kind::sign);
    EXPECT_EQ(a.asked.lesson, "CURTAIN1");
    EXPECT_EQ(a.on, test_day);
    if (a.result == outcome::missed) missed.push_back(a.asked.name);
  }
  EXPECT_EQ(missed, (std::vector<std::string>{"STAGE", "THEATER"}));
  EXPECT_EQ(answers[2].typed, "2");  // the second wrong key decided
  EXPECT_EQ(answers[0].result, outcome::first_try);
  EXPECT_LT(answers[0].second, answers[9].second);
}

// What REVIEW asks on `day`, in order, every question answered wrong twice.
std::vector<item> asked_by_review(const std::string& path, int day) {
  const std::size_t before = progress::store::open(path).answers().size();
  std::string keys;
  for (int q = 0; q < 12; ++q) keys += "{WAIT 60}X{ENTER}{WAIT 60}X{ENTER}";
  run_on("REVIEW", keys, path, day);
  std::vector<item> out;
  const auto after = progress::store::open(path).answers();
  for (std::size_t i = before; i < after.size(); ++i) out.push_back(after[i].asked);
  return out;
}

TEST(ProgressFlow, QuizabcAndQuizwordKeepEveryQuestion) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  run_on("QUIZWORD", "{WAIT 2}4{ENTER}{WAIT 30}QQ{ENTER}{WAIT 5}QQ{ENTER}{WAIT 30}", path, test_day, 3);
  // Two Qs: the first question is decided, right at once if it asked Q, else missed.
  run_on("QUIZABC", "{WAIT 5}Q{WAIT 5}Q", path, test_day);
  const auto answers = progress::store::open(path).answers();
  ASSERT_GE(answers.size(), 2u);
  EXPECT_EQ(answers[0].asked.kind, progress::item_kind::word);
  EXPECT_EQ(answers[0].typed, "QQ");
  EXPECT_EQ(answers[0].result, outcome::missed);
  EXPECT_EQ(answers[0].speed, 1.5);
  EXPECT_EQ(answers[1].asked.kind, progress::item_kind::letter);
  EXPECT_EQ(answers[1].typed, "Q");
  EXPECT_EQ(answers[1].result, answers[1].asked.name == "Q" ? outcome::first_try : outcome::missed);
}

TEST(ProgressFlow, ReviewSpellsAMissedWordAgainWithItsLetters) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  progress::store::open(path).record({item::word("CAT"), "COT", outcome::missed, 1.5, test_day - 1, 0});
  const auto run = run_on("REVIEW", "{WAIT 30}DOG{ENTER}{WAIT 30}DOT{ENTER}{WAIT 30}", path, test_day);
  const auto prints = run.args_of("print");
  const auto verdict = std::find(prints.begin(), prints.end(), "\"NO, IT WAS CAT\"");
  ASSERT_NE(verdict, prints.end());
  std::string spelled;
  for (auto p = verdict; p != prints.end(); ++p)
    if (p->size() == 7 && p->compare(3, 4, " eol") == 0) spelled += (*p)[1];
  EXPECT_EQ(spelled, "CAT");
  const auto kept = progress::store::open(path).answers();
  EXPECT_EQ(kept.back().result, outcome::missed);
  EXPECT_EQ(kept.back().typed, "DOT");
}

TEST(ProgressFlow, ReviewAsksTheMissedSignFirstAndTheRightOnesDaysLater) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  run_on("CURTAIN1", two_misses, path, test_day, 2);
  // THEATER was missed and then right in the same test: only STAGE's last answer is a miss.
  // After it come new signs, never one answered right the day before.
  const auto next_day = asked_by_review(path, test_day + 1);
  ASSERT_FALSE(next_day.empty());
  EXPECT_EQ(next_day[0], item::sign("CURTAIN1", "STAGE"));
  for (std::size_t i = 1; i < next_day.size(); ++i) EXPECT_NE(next_day[i].lesson, "CURTAIN1");

  // The first day a sign answered right falls due, REVIEW asks it.
  int first_due = 0;
  for (const auto& s : progress::store::open(path).states())
    if (s.what.lesson == "CURTAIN1" && s.what.name != "STAGE" && (first_due == 0 || s.due < first_due))
      first_due = s.due;
  ASSERT_GT(first_due, test_day + 1);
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
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& a : answers) EXPECT_EQ(a.result, outcome::first_try) << a.asked.name;
  EXPECT_EQ(answers[2].asked, item::sign("CURTAIN1", "THEATER"));
  const auto prints = run.args_of("print");
  const auto says = [&](const std::string& text) {
    for (const auto& p : prints)
      if (p.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(says("NOTHING MORE IS DUE TODAY."));
  EXPECT_TRUE(says("THE NEXT IS DUE ON " + progress::format_day(*progress::store::open(path).next_due())));
  EXPECT_NE(testing::trimmed_row(run.final_screen(), 16).find("NEW ITEMS (Y/N)"), std::string::npos);
}

TEST(ProgressFlow, ReviewAsksLettersConfusedOftenAndEscGoesBackToAnnex) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    auto s = progress::store::open(path);
    for (const char* typed : {"BAT", "BUT"})
      s.record({item::word("CAT"), typed, outcome::missed, 1.5, test_day - 5, 0});
    // Every word answered is due long after the test day.
    s.record({item::word("CAT"), "CAT", outcome::first_try, 1.5, test_day - 1, 0});
  }
  EXPECT_EQ(first_asked_by_review(path, test_day), item::letter('C'));
  const auto run = run_on("REVIEW", "{WAIT 30}{ESC}", path, test_day);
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
  EXPECT_EQ(testing::trimmed_row(screen, 5), "CURTAIN2          0     0     7");
  EXPECT_EQ(testing::trimmed_row(screen, 12), "  STAGE         1 OF 1");
  EXPECT_EQ(testing::trimmed_row(screen, 13), "  THEATER       1 OF 3");
  EXPECT_EQ(testing::trimmed_row(screen, 24), "ANSWERS A DAY, 30 DAYS (MOST 10) <ESC>");
  // The day's bar stands at the right end, full height; the day before has none.
  const int bottom = 174, right = 10 + 29 * 10;
  EXPECT_NE(screen.pixel(right + 3, bottom - 40), 0);
  EXPECT_EQ(screen.pixel(right - 7, bottom - 1), 0);

  const auto next_day = run_on("PROGRESS", "", path, test_day + 1);
  EXPECT_EQ(testing::trimmed_row(next_day.final_screen(), 4), "CURTAIN1          6     1     0");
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
  EXPECT_EQ(lines[0], "day,time,kind,lesson,item,typed,outcome,speed");
  EXPECT_EQ(lines[3], "2026-12-20,00:00:17,sign,CURTAIN1,STAGE,2,missed,");
}

TEST(ProgressFlow, ABadStoreGivesOneNoticeAndTheRunGoesOn) {
  temp_dir dir;
  const std::string path = dir / "p.sqlite";
  {
    std::ofstream junk(path);
    junk << "not a store at all, but somebody's notes";
  }
  testing::child run({"CURTAIN1", "--headless", "--mode", "2", "--progress", path, "--date",
                      "2026-12-20", "--keys", two_misses});
  const auto done = run.wait();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a store at all, but somebody's notes");
}

std::string integrity_of(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* o, int, char** v, char**) {
          *static_cast<std::string*>(o) += v[0] ? v[0] : "";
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
    for (int key = 0; key < 22; ++key) keys += "{WAIT 1}1{ENTER}";
    keys += "{WAIT 1}Y{ENTER}";
  }
  return keys;
}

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

TEST(ProgressFlow, TwoCopiesAnsweringAtOnceLoseNothing) {
  temp_dir dir;
  testing::child alone(copy_args(dir / "alone.sqlite"));
  ASSERT_EQ(alone.wait().status, 0);
  const std::size_t one_run = answers_as_text(dir / "alone.sqlite").size();
  ASSERT_GE(one_run, 50u);

  testing::child first(copy_args(dir / "shared.sqlite")), second(copy_args(dir / "shared.sqlite"));
  const auto a = first.wait(), b = second.wait();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.err + b.err, "");
  EXPECT_EQ(answers_as_text(dir / "shared.sqlite").size(), 2 * one_run);
}

TEST(ProgressFlow, ACopyKilledInTheMiddleOfATestLeavesEveryAnswerBeforeTheKill) {
  temp_dir dir;
  const auto started = std::chrono::steady_clock::now();
  testing::child whole(copy_args(dir / "whole.sqlite"));
  ASSERT_EQ(whole.wait().status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  const auto all = answers_as_text(dir / "whole.sqlite");

  for (const int part : {5, 2}) {
    SCOPED_TRACE(part);
    const std::string path = dir / ("cut" + std::to_string(part) + ".sqlite");
    testing::child cut(copy_args(path));
    std::this_thread::sleep_for(took / part);
    cut.signal(SIGKILL);
    cut.wait();
    if (fs::exists(path)) {
      EXPECT_EQ(integrity_of(path), "ok");
    }
    // Whatever was kept is the whole run's first answers, each as it was given.
    const auto kept = answers_as_text(path);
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
