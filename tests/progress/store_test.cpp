// The progress store: what it keeps, what it answers, and that no bad file stops a learner
// or loses what was kept.
#include "progress/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "tests/support/env.h"

namespace kolvari::progress {
namespace {

namespace fs = std::filesystem;

// Drives the store through its public calls on files in temporary folders, and looks at those
// files with SQLite directly where the store's own word is not enough. Answers are recorded first,
// often followed by closing and opening again, and then the queries are checked against figures
// worked out by hand. The tests of bad files share one pattern: the store stops keeping, gives its
// notice once, and leaves the file alone. Child processes stand in for other copies of the
// program. The calendar and CSV functions are tested at the end.
const day monday = *parse_day("2026-03-02");

// Owns one new folder for the length of a test and removes it with all its contents.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = ::testing::TempDir() + "kolvari-progress-XXXXXX";
    // mkdtemp puts the final name into the string itself, so the path is taken only after it
    // succeeds.
    if (mkdtemp(pattern.data()))
      path_ = pattern;
    else
      ADD_FAILURE() << "cannot make " << pattern;
  }
  ~temp_dir() {
    std::error_code ec;
    // A folder must be writable before its entries can be removed. Errors go into the code and are
    // dropped, since a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `sql` on the file with SQLite itself, as another program would.
std::string sqlite_says(const fs::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  // If the file cannot be opened or the statement fails, the result is empty or cut short, so a
  // comparison with the expected text fails.
  if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int n, char** values, char**) {
          // SQLite calls this once per row. The columns are joined with a bar and the row ends
          // with a line break, so a single value reads as "ok\n"; a null becomes empty text. The
          // lambda cannot capture, as it is passed as a C function pointer, so the string comes in
          // through the pointer argument.
          auto& text = *static_cast<std::string*>(o);
          for (int i = 0; i < n; ++i)
            text += std::string(values[i] ? values[i] : "") + (i + 1 < n ? "|" : "\n");
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

// 36000 is ten in the morning, and the speed is 0, as a sign has none.
answer sign_answer(const std::string& word, outcome o, day on, const std::string& typed = "1") {
  return {item::sign("CURTAIN1", word), typed, o, 0, on, 36000};
}

// The scheduling test answers the first five and leaves the last two, which makes those its fresh
// ones.
const std::vector<std::string> curtain1_words = {"PRODUCE", "DIRECT",      "THEATER",  "STAGE",
                                                 "MANAGE",  "PERFORMANCE", "PERFORMER"};

std::vector<item> curtain1_items() {
  std::vector<item> items;
  for (const auto& w : curtain1_words) items.push_back(item::sign("CURTAIN1", w));
  return items;
}

TEST(ProgressStore, MakesItsFolderAndFileAtTheFirstAnswerOnly) {
  temp_dir dir;
  const fs::path path = dir / "data/kolvari/progress.sqlite";
  store s = store::open(path);
  EXPECT_TRUE(s.keeping());
  EXPECT_FALSE(s.take_notice());
  EXPECT_TRUE(s.due(monday).empty());
  EXPECT_FALSE(fs::exists(path.parent_path()));

  s.record(sign_answer("THEATER", outcome::first_try, monday));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(sqlite_says(path, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(sqlite_says(path, "PRAGMA user_version"), "3\n");
  EXPECT_EQ(sqlite_says(path, "PRAGMA integrity_check"), "ok\n");
  // Nothing of the making is left beside it.
  for (const auto& e : fs::directory_iterator(path.parent_path())) {
    EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
  }
  EXPECT_FALSE(s.take_notice());
}

TEST(ProgressStore, KeepsEveryAnswerAsGivenAcrossOpenings) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  // One answer of each kind and each outcome, with a comma and quotes in a name, a speed, and the
  // last second of a day.
  const std::vector<answer> given = {
      sign_answer("THEATER", outcome::first_try, monday, "3"),
      {item::letter('Q'), "G", outcome::missed, 0, monday, 36010},
      {item::word("CUE, \"LIGHTS\""), "CUE", outcome::second_try, 2.5, monday + 1, 86399},
  };
  {
    // The store is closed at the end of this block, so the answers below come from the file.
    store s = store::open(path);
    for (const answer& a : given) s.record(a);
  }
  const std::vector<answer> kept = store::open(path).answers();
  ASSERT_EQ(kept.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(kept[i].asked, given[i].asked);
    EXPECT_EQ(kept[i].typed, given[i].typed);
    EXPECT_EQ(kept[i].result, given[i].result);
    EXPECT_EQ(kept[i].speed, given[i].speed);
    EXPECT_EQ(kept[i].on, given[i].on);
    EXPECT_EQ(kept[i].second, given[i].second);
  }
}

// A CURTAIN1 test with two misses: the missed signs come back the next day, before the ones
// answered right; the lesson's figures follow from the answers.
TEST(ProgressStore, SchedulesALessonTestAndCountsIt) {
  temp_dir dir;
  store s = store::open(dir / "progress.sqlite");
  s.record(sign_answer("THEATER", outcome::first_try, monday));
  s.record(sign_answer("STAGE", outcome::missed, monday));
  s.record(sign_answer("DIRECT", outcome::second_try, monday));
  s.record(sign_answer("MANAGE", outcome::missed, monday));
  s.record(sign_answer("PRODUCE", outcome::first_try, monday));
  s.record(sign_answer("MANAGE", outcome::missed, monday));

  // Not even a missed sign comes back on the day it was asked.
  EXPECT_TRUE(s.due(monday).empty());
  const std::vector<item> tuesday = s.due(monday + 1);
  ASSERT_EQ(tuesday.size(), 2u);
  // MANAGE, missed twice, is the weaker.
  EXPECT_EQ(tuesday[0], item::sign("CURTAIN1", "MANAGE"));
  EXPECT_EQ(tuesday[1], item::sign("CURTAIN1", "STAGE"));
  // The list for a day holds everything due up to then: two on Tuesday, three on Wednesday, five
  // on Thursday.
  EXPECT_EQ(s.due(monday + 2).size(), 3u);  // DIRECT, right at the second try, too
  EXPECT_EQ(s.due(monday + 3).size(), 5u);
  EXPECT_EQ(s.next_due(), monday + 1);

  const auto fresh = s.fresh(curtain1_items(), 5);
  // The two signs never answered, in the order of the list passed in.
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].name, "PERFORMANCE");
  EXPECT_EQ(fresh[1].name, "PERFORMER");
  EXPECT_EQ(s.fresh(curtain1_items(), 1).size(), 1u);

  const lesson_counts c = s.count_lesson("CURTAIN1", curtain1_words, monday + 1);
  // THEATER, DIRECT and PRODUCE count as learned, STAGE and MANAGE are due, and the other two are
  // fresh, which makes the seven words.
  EXPECT_EQ(c.learned, 3);
  EXPECT_EQ(c.due, 2);
  EXPECT_EQ(c.fresh, 2);

  const auto missed = s.missed_most(10);
  // DIRECT was right at the second try and so is not among the missed.
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed[0].what.name, "MANAGE");
  EXPECT_EQ(missed[0].missed, 2);
  EXPECT_EQ(missed[1].what.name, "STAGE");
  EXPECT_EQ(s.missed_most(1).size(), 1u);

  // Answered right the next day, a missed sign counts as learned and goes further out.
  s.record(sign_answer("STAGE", outcome::first_try, monday + 1));
  EXPECT_EQ(s.count_lesson("CURTAIN1", curtain1_words, monday + 1).learned, 4);
  const auto states = s.states();
  // The states come as a list of all items, so STAGE is looked up by name.
  const auto stage = std::find_if(states.begin(), states.end(),
                                  [](const item_state& st) { return st.what.name == "STAGE"; });
  ASSERT_NE(stage, states.end());
  // Answered on Tuesday, it is not back on Wednesday, as it would be after another miss.
  EXPECT_GT(stage->due, monday + 2);
}

TEST(ProgressStore, KeepsASignsHistoryWhenItsLessonIsEdited) {
  temp_dir dir;
  store s = store::open(dir / "progress.sqlite");
  s.record({item::sign("MYLESSON", "CUE"), "1", outcome::first_try, 0, monday, 0});
  s.record({item::sign("MYLESSON", "WINGS"), "2", outcome::missed, 0, monday, 0});
  // The teacher took WINGS out, put FLY in front and CUE second: CUE keeps its answers.
  const lesson_counts c = s.count_lesson("MYLESSON", {"FLY", "CUE"}, monday);
  EXPECT_EQ(c.learned, 1);
  // FLY is fresh. WINGS still has its answer in the store but is not counted, because the figures
  // cover only the words passed in.
  EXPECT_EQ(c.fresh, 1);
  EXPECT_EQ(c.due, 0);
  // Another lesson's word of the same name is another item.
  EXPECT_EQ(s.count_lesson("OTHER", {"CUE"}, monday).fresh, 1);
}

TEST(ProgressStore, CountsAnswersPerDayOverTheLastDays) {
  temp_dir dir;
  store s = store::open(dir / "progress.sqlite");
  // With 30 days ending on Monday, 29 days before is the first that counts.
  for (int i = 0; i < 3; ++i) s.record(sign_answer("STAGE", outcome::first_try, monday - 29));
  s.record(sign_answer("STAGE", outcome::first_try, monday - 30));  // one day too early
  for (int i = 0; i < 2; ++i) s.record(sign_answer("STAGE", outcome::missed, monday));
  s.record(sign_answer("STAGE", outcome::missed, monday + 1));  // after the last day
  const std::vector<int> days = s.answers_per_day(monday);
  // The oldest day comes first and the day asked about last. Days without answers have a zero, so
  // the list has its full length.
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days.front(), 3);
  EXPECT_EQ(days.back(), 2);
  int total = 0;
  // The total shows that the answers just outside on either side were not added to some other day.
  for (int n : days) total += n;
  EXPECT_EQ(total, 5);
}

TEST(ProgressStore, FindsTheComfortableSpeed) {
  temp_dir dir;
  store s = store::open(dir / "progress.sqlite");
  // Records words at one speed. The wrong ones are right at the second try, so this shows that
  // such an answer does not count as read comfortably.
  const auto spell = [&](double speed, int right, int wrong) {
    for (int i = 0; i < right; ++i)
      s.record({item::word("CUE"), "CUE", outcome::first_try, speed, monday, 0});
    for (int i = 0; i < wrong; ++i)
      s.record({item::word("CUE"), "CUE", outcome::second_try, speed, monday, 0});
  };
  // Without any answers there is no speed to give.
  EXPECT_FALSE(s.comfortable_speed());
  spell(1.5, 5, 0);
  EXPECT_EQ(s.comfortable_speed(), 1.5);
  spell(2.0, 4, 1);  // exactly 80 %
  spell(2.5, 3, 2);  // 60 %: too fast
  spell(3.0, 4, 0);  // too few words to tell
  // At 2.0 four of five are right, which is just enough, and 2.5 has three of five. The four words
  // at 3.0 are too few by default.
  EXPECT_EQ(s.comfortable_speed(), 2.0);
  // With four words enough, 3.0 passes with four of four. The fastest speed that passes is given,
  // even with a slower one failing below it.
  EXPECT_EQ(s.comfortable_speed(4), 3.0);
}

TEST(ProgressStore, KeepsTheLettersConfusedInAMissedWord) {
  temp_dir dir;
  store s = store::open(dir / "progress.sqlite");
  s.record({item::word("MAKE UP"), "nake yp", outcome::missed, 2, monday, 0});
  s.record({item::word("MOOD"), "NOOD", outcome::missed, 2, monday, 0});
  s.record({item::word("MASK"), "MASKS", outcome::missed, 2, monday, 0});      // no letter differs
  s.record({item::word("VILLAIN"), "VILAIN", outcome::missed, 2, monday, 0});  // one left out
  s.record({item::word("MIME"), "NINE", outcome::second_try, 2, monday, 0});   // not missed
  const auto pairs = s.confused_letters(1);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].shown, 'M');
  EXPECT_EQ(pairs[0].typed, 'N');
  EXPECT_EQ(pairs[0].count, 2);
  EXPECT_EQ(pairs[1].shown, 'U');
  EXPECT_EQ(pairs[1].typed, 'Y');
  EXPECT_EQ(s.confused_letters(2).size(), 1u);
}

// What goes into the file when a store is made, then spoiled in one way.
struct bad_store {
  const char* name;
  // A plain function pointer, so the lambdas in the table can work only with the path they are
  // given.
  void (*make)(const fs::path&);
  // A part of the message that tells this kind of fault from the others.
  const char* notice;
};

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Fifty answers of 200 characters hold 10000 bytes of typed text alone, so the file runs well past
// its first 4096 bytes. It is closed on return, so the file can be changed or copied.
void make_kept_store(const fs::path& p) {
  store s = store::open(p);
  for (int i = 0; i < 50; ++i)
    s.record(sign_answer("STAGE", outcome::first_try, monday, std::string(200, 'x')));
}

// Each case needs a file the store must not write to, and the text by which its notice is known.
const bad_store bad_stores[] = {
    {"garbage",
     [](const fs::path& p) { write_bytes(p, std::string(3000, '\x5a') + "not a database"); },
     "is damaged"},
    {"zero length", [](const fs::path& p) { write_bytes(p, ""); }, "is empty"},
    {"future version",
     [](const fs::path& p) {
       make_kept_store(p);
       // The answers are good and only the version is changed, so the version alone must be enough
       // to turn the store away.
       sqlite_says(p, "PRAGMA user_version = 99");
     },
     "newer version"},
    {"negative version",
     [](const fs::path& p) {
       make_kept_store(p);
       sqlite_says(p, "PRAGMA user_version = -3");
     },
     "not a progress store"},
    {"another program's database",
     [](const fs::path& p) {
       sqlite_says(p, "CREATE TABLE notes(text); INSERT INTO notes VALUES ('mine')");
     },
     "not a progress store"},
    {"damaged pages",
     [](const fs::path& p) {
       make_kept_store(p);
       std::string bytes = bytes_of(p);
       // Every seventh byte from 4096 on is overwritten. The first 4096, with the SQLite header in
       // them, stay as they were, so the file still looks like a database and the damage lies
       // further in.
       for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = '\x77';
       write_bytes(p, bytes);
     },
     "is damaged"},
    {"read-only",
     [](const fs::path& p) {
       make_kept_store(p);
       // The permissions are replaced, not added to, so nobody is left with the right to write.
       fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     "is read-only"},
};

TEST(ProgressStore, ABadFileGivesOneNoticeAndStaysAsItWas) {
  for (const bad_store& bad : bad_stores) {
    SCOPED_TRACE(bad.name);
    temp_dir dir;
    const fs::path path = dir / "progress.sqlite";
    bad.make(path);
    // Taken after the file is spoiled and before the store sees it, for the comparison at the end.
    const std::string before = bytes_of(path);
    {
      // The block closes the store before the bytes are compared, so a change made on closing
      // would be seen as well.
      store s = store::open(path);
      EXPECT_FALSE(s.keeping());
      const auto notice = s.take_notice();
      // Taking the notice also clears it, so each test reads it once and then expects none.
      ASSERT_TRUE(notice);
      EXPECT_NE(notice->find(bad.notice), std::string::npos) << *notice;
      EXPECT_NE(notice->find(path.string()), std::string::npos) << *notice;
      EXPECT_EQ(notice->find('\n'), std::string::npos);
      // A store that has stopped keeping still takes answers and questions. These must not change
      // the file or raise a second notice.
      s.record(sign_answer("STAGE", outcome::missed, monday));
      s.record({item::word("CUE"), "CUP", outcome::missed, 1, monday, 0});
      (void)s.due(monday + 5);
      (void)s.answers_per_day(monday);
      EXPECT_FALSE(s.take_notice());
    }
    EXPECT_EQ(bytes_of(path), before);
  }
}

TEST(ProgressStore, AReadOnlyStoreIsStillRead) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  make_kept_store(path);
  fs::permissions(path, fs::perms::owner_read);
  store s = store::open(path);
  EXPECT_FALSE(s.keeping());
  // Not keeping means only that nothing new is written; the fifty earlier answers can still be
  // asked for.
  EXPECT_EQ(s.answers().size(), 50u);
}

// Opening checks only what the queries read; the rest of the file is checked beside the run.
// Damage among the answers alone is still found before anything is written, and said once;
// after a writer that did not close the store, the whole file is checked at the opening.
TEST(ProgressStore, DamageAmongTheAnswersIsFoundBeforeTheFirstWrite) {
  for (const bool unclean : {false, true}) {
    SCOPED_TRACE(unclean ? "a write-ahead log left beside it" : "closed as it should be");
    temp_dir dir;
    const fs::path path = dir / "progress.sqlite";
    {
      store s = store::open(path);
      // One item, many long answers: the answers and their indexes fill the file's end.
      for (int i = 0; i < 400; ++i)
        s.record(sign_answer("STAGE", outcome::first_try, monday, std::string(200, 'x')));
    }
    std::string bytes = bytes_of(path);
    ASSERT_GT(bytes.size(), 30u * 4096);
    for (std::size_t i = bytes.size() - 3 * 4096; i < bytes.size() - 2 * 4096; i += 5)
      bytes[i] = '\x77';
    write_bytes(path, bytes);
    if (unclean) write_bytes(path.string() + "-wal", std::string(32, '\0'));
    {
      store s = store::open(path);
      EXPECT_EQ(s.due(monday + 400).size(), unclean ? 0u : 1u) << "the items are read at once";
      s.record(sign_answer("STAGE", outcome::missed, monday + 1));
      EXPECT_FALSE(s.keeping());
      const auto notice = s.take_notice();
      ASSERT_TRUE(notice);
      EXPECT_NE(notice->find("is damaged"), std::string::npos) << *notice;
      EXPECT_FALSE(s.take_notice());
    }
    EXPECT_EQ(bytes_of(path), bytes);
  }
}

TEST(ProgressStore, AFolderInTheFilesPlaceGivesOneNotice) {
  temp_dir dir;
  // The line break in the name would split the notice if the path were copied in as it is.
  const fs::path path = dir / "progress\n.sqlite";
  fs::create_directories(path / "inside");
  store s = store::open(path);
  EXPECT_FALSE(s.keeping());
  const auto notice = s.take_notice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->find('\n'), std::string::npos) << *notice;
  s.record(sign_answer("STAGE", outcome::missed, monday));
  EXPECT_FALSE(s.take_notice());
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  // One entry means that the store put nothing beside the folder that was there.
  EXPECT_EQ(std::distance(fs::directory_iterator(path), {}), 1);
}

TEST(ProgressStore, AStoreThatCannotBeMadeGivesOneNotice) {
  temp_dir dir;
  write_bytes(dir / "data", "a teacher's notes");
  // A folder where a file stands; a name that fits but leaves no room for its making.
  for (const fs::path& path :
       {dir / "data" / "kolvari" / "progress.sqlite", dir / std::string(250, 'p')}) {
    SCOPED_TRACE(path.string());
    store s = store::open(path);
    // The store is made at the first answer, so this is the call that has to fail.
    s.record(sign_answer("STAGE", outcome::missed, monday));
    EXPECT_FALSE(s.keeping());
    ASSERT_TRUE(s.take_notice());
    // A second answer must not try again and bring a new notice.
    s.record(sign_answer("STAGE", outcome::missed, monday));
    EXPECT_FALSE(s.take_notice());
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_EQ(bytes_of(dir / "data"), "a teacher's notes");
}

TEST(ProgressStore, AStoreHeldByAnotherWriterGivesOneNoticeAndKeepsWhatItHad) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  make_kept_store(path);
  store s = store::open(path);
  ASSERT_TRUE(s.keeping());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // A second connection takes the write lock and holds it while the store tries to record.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The first of these runs into the lock. The second shows that one notice covers both.
  s.record(sign_answer("THEATER", outcome::missed, monday));
  s.record(sign_answer("THEATER", outcome::missed, monday));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The lock is gone by now, but the store does not start keeping again by itself.
  EXPECT_FALSE(s.keeping());
  const auto notice = s.take_notice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("in use"), std::string::npos) << *notice;
  EXPECT_FALSE(s.take_notice());
  // A new store on the same file finds the fifty from before and neither of the two that were
  // refused.
  EXPECT_EQ(store::open(path).answers().size(), 50u);
}

// A child that answers `count` questions, each its own committed answer, then ends.
pid_t answering_child(const fs::path& path, const std::string& who, int count, int report_fd = -1) {
  // The tests fork while no store or connection is open in the parent, as SQLite does not allow a
  // connection to be carried over a fork. The parent returns at once, and only the child goes on
  // below.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  store s = store::open(path);
  // A negative count never ends, for a child that is meant to be killed.
  for (int i = 0; i < count || count < 0; ++i) {
    s.record(sign_answer("STAGE", outcome::first_try, monday, who + std::to_string(i)));
    if (!s.keeping()) _exit(2);
    // The number is sent only after the answer was recorded, so whoever reads it can count on that
    // answer being in the file.
    if (report_fd >= 0 && ::write(report_fd, &i, sizeof i) != sizeof i) _exit(3);
  }
  // _exit skips the destructors and gtest's own ending, so the answers must already be committed
  // by the calls that recorded them.
  _exit(0);
}

int exit_status(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  // -1 stands for a child that a signal ended, which no exit code can be mistaken for.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(ProgressStore, TwoCopiesAnsweringAtOnceLoseNothing) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  // Both make the store too: the first to link it in wins, the other uses it.
  const pid_t a = answering_child(path, "a", 300), b = answering_child(path, "b", 300);
  // A child leaves with 2 when its store stops keeping, so 0 also means that waiting for the other
  // copy never made it give up.
  EXPECT_EQ(exit_status(a), 0);
  EXPECT_EQ(exit_status(b), 0);
  const auto kept = store::open(path).answers();
  EXPECT_EQ(kept.size(), 600u);
  // The typed texts run from a0 to a299 and b0 to b299, all different, so the count shows that
  // none was lost or written twice.
  EXPECT_EQ(sqlite_says(path, "SELECT count(DISTINCT typed) FROM answers"), "600\n");
  EXPECT_EQ(sqlite_says(path, "PRAGMA integrity_check"), "ok\n");
}

TEST(ProgressStore, ACopyKilledWhileWritingLeavesEveryCommittedAnswer) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  int committed = -1;
  // All three rounds use the same file, so each later child opens what a killed one left behind.
  for (const int kill_after : {1, 37, 150}) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid =
        answering_child(path, "run" + std::to_string(kill_after) + "-", -1, pipe_fds[1]);
    // The parent's copy of the writing end has to go, or the reading below would wait for ever
    // once the child is dead.
    close(pipe_fds[1]);
    int last = -1;
    // Numbers start at 0, so with 37 the kill comes after the report of 36.
    for (int i; last + 1 < kill_after && read(pipe_fds[0], &i, sizeof i) == sizeof i;) last = i;
    kill(pid, SIGKILL);
    while (read(pipe_fds[0], &committed, sizeof committed) == sizeof committed) last = committed;
    close(pipe_fds[0]);
    waitpid(pid, nullptr, 0);

    SCOPED_TRACE(kill_after);
    EXPECT_EQ(sqlite_says(path, "PRAGMA integrity_check"), "ok\n");
    // The prefix keeps the rounds apart in the shared file. Its hyphen stops "run1-" from matching
    // the answers of "run150-".
    const std::string prefix = "run" + std::to_string(kill_after) + "-";
    // Counts only up to the last number reported, as the child may have committed one more and
    // died before reporting it. With "run37-" the number begins at character 7, because SQL counts
    // from 1.
    const std::string kept =
        sqlite_says(path, "SELECT count(*) FROM answers WHERE typed LIKE '" + prefix +
                              "%' AND CAST(substr(typed, " + std::to_string(prefix.size() + 1) +
                              ") AS INTEGER) <= " + std::to_string(last));
    // Numbers 0 to last make last + 1 answers, and each of them must be there.
    EXPECT_EQ(kept, std::to_string(last + 1) + "\n");
  }
  store s = store::open(path);
  EXPECT_TRUE(s.keeping());
  EXPECT_FALSE(s.take_notice());
}

TEST(ProgressStore, DefaultPathFollowsTheBaseDirectoryRules) {
  struct path_case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  };
  // An empty or relative data folder is treated like one that is not set, and the home folder is
  // used. With neither there is no path at all.
  const path_case cases[] = {
      {"/data", "/home/ann", fs::path("/data/kolvari/progress.sqlite")},
      {nullptr, "/home/ann", fs::path("/home/ann/.local/share/kolvari/progress.sqlite")},
      {"", "/home/ann", fs::path("/home/ann/.local/share/kolvari/progress.sqlite")},
      {"relative/data", "/home/ann", fs::path("/home/ann/.local/share/kolvari/progress.sqlite")},
      {nullptr, nullptr, std::nullopt},
  };
  for (const path_case& c : cases) {
    scoped_env xdg("XDG_DATA_HOME", c.xdg);
    scoped_env home("HOME", c.home);
    EXPECT_EQ(default_store_path(), c.expected) << (c.xdg ? c.xdg : "(none)");
  }
}

TEST(ProgressCsv, QuotesWhatNeedsItAndDisarmsFormulas) {
  const std::vector<answer> answers = {
      {item::sign("CURTAIN1", "THEATER"), "3", outcome::first_try, 0, monday, 3723},
      {item::sign("MY, LESSON", "SAY \"HI\""), "=HYPERLINK(\"x\")", outcome::second_try, 0, monday,
       0},
      {item::word("CUE"), "+CUE\r\nX", outcome::missed, 2.5, monday + 1, 86399},
      {item::letter('A'), "@", outcome::missed, 0, monday, 60},
      {item::word("-1"), "", outcome::first_try, 0.5, monday, 0},
  };
  std::ostringstream out;
  write_csv(out, answers);
  EXPECT_EQ(out.str(),
            "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n"
            "2026-03-02,01:02:03,sign,CURTAIN1,THEATER,3,first try,,\r\n"
            "2026-03-02,00:00:00,sign,\"MY, LESSON\",\"SAY "
            "\"\"HI\"\"\",\"'=HYPERLINK(\"\"x\"\")\",second try,,\r\n"
            "2026-03-03,23:59:59,word,,CUE,\"'+CUE\r\nX\",missed,2.5,\r\n"
            "2026-03-02,00:01:00,letter,,A,'@,missed,,\r\n"
            "2026-03-02,00:00:00,word,,'-1,,first try,0.5,\r\n");
}

// What another program stored in forms the suite never writes: times out of the day, a speed
// past every number or none at all, a day that is none, a NUL and bytes that are no UTF-8.
// Each line in the file's format, with no byte a spreadsheet stops at.
TEST(ProgressCsv, WritesOddlyStoredAnswersWithinItsFormat) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  make_kept_store(path);
  sqlite_says(path,
              "DELETE FROM answers; INSERT INTO answers(kind, lesson, item, typed, outcome, speed, "
              "day, second) VALUES"
              " ('word', '', 'CUE', 'A' || char(0) || 'B', 'first', 9e999, '2026-03-02', -5),"
              " ('sign', 'CURTAIN1', CAST(X'FF41C0AFE282AC' AS TEXT), 'x', 'second', 'fast', 'no "
              "day', 99999999999),"
              " ('word', '', 'CUE', 'CUP', 'missed', -2, '2026-03-02', '12:00'),"
              " ('letter', '', 'A', '', 'missed', 1.5, '2026-03-02', 86399)");
  std::ostringstream out;
  write_csv(out, store::open(path).answers());
  EXPECT_EQ(out.str(),
            "day,time,kind,lesson,item,typed,outcome,speed,learner\r\n"
            "2026-03-02,00:00:00,word,,CUE,A\\x00B,first try,,\r\n"
            "1970-01-01,23:59:59,sign,CURTAIN1,\xEF\xBF\xBD"
            "A\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x82\xAC,x,second try,,\r\n"
            "2026-03-02,00:00:12,word,,CUE,CUP,missed,,\r\n"
            "2026-03-02,23:59:59,letter,,A,,missed,,\r\n");
}

TEST(ProgressDay, ReadsAndWritesCalendarDays) {
  // Days are counted from this one, so the difference of two is the number of days between them.
  EXPECT_EQ(parse_day("1970-01-01"), 0);
  EXPECT_EQ(format_day(*parse_day("2024-02-29")), "2024-02-29");
  // 2026 is not a leap year, so March follows the 28th directly.
  EXPECT_EQ(*parse_day("2026-03-01") - *parse_day("2026-02-28"), 1);
  // Besides days the calendar lacks, these are wrong in form: a missing zero, a letter at the end,
  // slashes, nothing at all. A day before 1970 is refused as well.
  for (const char* bad :
       {"2023-02-29", "2026-13-01", "2026-1-01", "2026-01-01x", "1969-12-31", "", "2026/01/01"}) {
    EXPECT_FALSE(parse_day(bad)) << bad;
  }
}

// What `body` returns, run in a child process as a user who cannot write `folder`: the user
// itself with the folder's write permission taken away, or, for root, whom permissions do not
// stop, nobody, to whom the folder's files are handed. 125 when the child cannot be nobody.
int as_user_who_cannot_write(const fs::path& folder, const std::function<int()>& body) {
  constexpr uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  std::error_code ec;
  if (root) {
    for (const auto& e : fs::directory_iterator(folder))
      if (chown(e.path().c_str(), nobody, nobody) != 0) return 125;
    // The test's own folder passable by nobody; the ones above it are the machine's.
    fs::permissions(folder.parent_path(), fs::perms::others_exec, fs::perm_options::add, ec);
  } else {
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(125);
    _exit(body());
  }
  int st = 0;
  waitpid(pid, &st, 0);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

TEST(ProgressStore, AStoreInAFolderTheUserCannotWriteIsStillRead) {
  temp_dir dir;
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  const fs::path path = folder / "progress.sqlite";
  make_kept_store(path);
  ASSERT_FALSE(fs::exists(folder / "progress.sqlite-wal"));
  const std::string before = bytes_of(path);
  // The program as the user can run it: the build's folder may be closed to them.
  const fs::path program = dir / "kolvari";
  fs::copy_file(KOLVARI_BINARY, program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const int status = as_user_who_cannot_write(folder, [&] {
    if (access(path.c_str(), R_OK) != 0) return 124;
    // Told as the user sees the folder: nothing can be made in it.
    if (access(folder.c_str(), W_OK) == 0) return 10;
    store s = store::open(path);
    if (s.keeping()) return 1;
    if (s.answers().size() != 50) return 2;
    if (s.states().size() != 1 || s.answers_per_day(monday, 7)[6] != 50) return 3;
    const auto notice = s.take_notice();
    if (!notice || notice->find("is in a folder that cannot be written") == std::string::npos ||
        notice->find("Progress is not kept: " + path.string()) != 0)
      return 4;
    s.record(sign_answer("STAGE", outcome::missed, monday));
    if (s.answers().size() != 50 || s.take_notice()) return 5;
    // The command that writes the answers out, as the user runs it: all of them, and the notice.
    const std::string command =
        program.string() + " progress --csv --progress '" + path.string() + "' 2>&1";
    std::FILE* csv = popen(command.c_str(), "r");
    if (!csv) return 6;
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, csv)) out.append(buf, n);
    if (pclose(csv) != 0) return 7;
    if (std::count(out.begin(), out.end(), '\n') != 52 ||
        out.find("is in a folder that cannot be written") == std::string::npos)
      return 8;
    return 0;
  });
  if (status == 124 || status == 125)
    GTEST_SKIP() << "no user here can read " << path << " and not write its folder";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytes_of(path), before);
  EXPECT_FALSE(fs::exists(folder / "progress.sqlite-wal"));
}

// A link to a store that is not there says so, and makes nothing where it points.
TEST(ProgressStore, ALinkToNothingSaysSo) {
  temp_dir dir;
  const fs::path path = dir / "progress.sqlite";
  fs::create_symlink(dir / "gone" / "progress.sqlite", path);
  store s = store::open(path);
  s.record(sign_answer("STAGE", outcome::missed, monday));
  EXPECT_FALSE(s.keeping());
  const auto notice = s.take_notice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, "Progress is not kept: " + path.string() + " is a link to " +
                         (dir / "gone" / "progress.sqlite").string() + ", which is not there.");
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_TRUE(s.answers().empty());
}

}  // namespace
}  // namespace kolvari::progress
