// The answer log, which the page's store answers from: every query equal to the SQLite
// store's over the same answers; and the page's records, read back only as they were written.
#include "progress/answer_log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "progress/letters.h"
#include "progress/page_record.h"
#include "progress/store.h"

namespace kolvari::progress {

// Printed by gtest when they differ.
bool operator==(const item_state& a, const item_state& b) {
  return a.what == b.what && a.remembered.stability == b.remembered.stability &&
         a.remembered.difficulty == b.remembered.difficulty && a.last_asked == b.last_asked && a.due == b.due &&
         a.last == b.last && a.asked == b.asked && a.missed == b.missed;
}
bool operator==(const lesson_counts& a, const lesson_counts& b) {
  return a.learned == b.learned && a.due == b.due && a.fresh == b.fresh;
}
bool operator==(const missed_count& a, const missed_count& b) {
  return a.what == b.what && a.missed == b.missed && a.asked == b.asked;
}
bool operator==(const confusion& a, const confusion& b) {
  return a.shown == b.shown && a.typed == b.typed && a.count == b.count;
}
bool operator==(const answer& a, const answer& b) {
  return a.asked == b.asked && a.typed == b.typed && a.result == b.result && a.speed == b.speed &&
         a.on == b.on && a.second == b.second;
}

namespace {

// The fixture's days are all counted from this one, some of them before it.
const day first_day = *parse_day("2026-03-02");

// Three weeks of a learner: two lessons' tests with misses and second tries, a sign asked in
// both lessons, letters, spelled words read wrong at several speeds, a run dated earlier than
// the answers before it, and times out of the day's range.
std::vector<answer> learner() {
  std::vector<answer> out;
  const char* curtain1[] = {"PRODUCE", "DIRECT", "THEATER", "STAGE", "MANAGE", "PERFORMANCE"};
  const char* moods[] = {"EMBARRASSED", "RELIEVED", "JEALOUS", "STAGE"};
  // Seven rounds, three days apart, so that signs come back after a gap and their schedule has
  // something to build on.
  for (int d = 0; d < 21; d += 3) {
    for (int i = 0; i < 6; ++i) {
      // The miss is tested first and wins where both fit. In the first round PRODUCE and
      // PERFORMANCE are missed, MANAGE is right at the second try and the other three at once.
      const outcome o = (i + d) % 5 == 0   ? outcome::missed
                        : (i + d) % 4 == 0 ? outcome::second_try
                                           : outcome::first_try;
      out.push_back({item::sign("CURTAIN1", curtain1[i]), std::to_string(i + 1), o, 0,
                     first_day + d, 3600 * (i + 1)});
    }
    // One sign is missed in each round, a different one from round to round. STAGE stands in
    // CURTAIN1 as well and has to be kept apart from it by its lesson.
    for (int i = 0; i < 4; ++i)
      out.push_back({item::sign("MOODS", moods[i]), "2",
                     i == d % 4 ? outcome::missed : outcome::first_try, 0, first_day + d + 1,
                     40000 + i});
  }
  // Q comes three times and is typed as O each time, so one pair of letters is confused more than
  // once.
  for (const char l : std::string("QWERTYQQ"))
    out.push_back({item::letter(l), std::string(1, l == 'Q' ? 'O' : l),
                   l == 'Q' ? outcome::missed : outcome::first_try, 0, first_day + 4, 500});
  const struct {
    const char* word;
    const char* typed;
    outcome result;
    double speed;
  } words[] = {
      {"MAKE UP", "nake yp", outcome::missed, 2}, {"MOOD", "NOOD", outcome::missed, 2},
      {"MASK", "MASKS", outcome::missed, 2.5},    {"VILLAIN", "VILAIN", outcome::missed, 2},
      {"MIME", "NINE", outcome::second_try, 1.5}, {"CAT", "CAT", outcome::first_try, 1.5},
      {"DOG", "DOG", outcome::first_try, 1.5},    {"COW", "COW", outcome::first_try, 1.5},
      {"PIG", "PIG", outcome::first_try, 1.7},    {"HEN", "HEN", outcome::first_try, 1.4},
      {"MOOD", "NOOD", outcome::missed, 3},       {"ACT", "ACT", outcome::first_try, 0},
  };
  // All on one day and at one second, so only the order of recording tells them apart. MOOD comes
  // twice at different speeds, and ACT has a speed of 0.
  for (const auto& w : words)
    out.push_back({item::word(w.word), w.typed, w.result, w.speed, first_day + 10, 70000});
  // Dated earlier than what came before, and seconds a clock past midnight might give.
  out.push_back({item::sign("CURTAIN1", "STAGE"), "4", outcome::missed, 0, first_day - 2, 90000});
  // A second below zero, beside the 90000 above: both ends of a day's range are overstepped.
  out.push_back({item::sign("CURTAIN1", "DIRECT"), "1", outcome::second_try, 0, first_day - 2, -5});
  // The last second of a day, which is still in range, on a letter that carries a speed.
  out.push_back({item::letter('Z'), "Z", outcome::first_try, 9, first_day + 20, 86399});
  return out;
}

// Every query of `queried` equal to those of `log`, over the learner's items and days.
template <class Queried>
void expect_same_queries(const Queried& queried, const answer_log& log) {
  EXPECT_EQ(queried.states(), log.states());
  EXPECT_EQ(queried.next_due(), log.next_due());
  std::vector<item> candidates;
  for (const char* w : {"STAGE", "ROLE", "THEATER", "ROLE", "SCENE", "PRODUCE", "ACT"})
    candidates.push_back(item::sign("CURTAIN1", w));
  candidates.push_back(item::word("ACT"));
  candidates.push_back(item::letter('A'));
  for (std::size_t at_most : {0u, 2u, 10u})
    EXPECT_EQ(queried.fresh(candidates, at_most), log.fresh(candidates, at_most)) << at_most;
  const std::vector<std::string> curtain1 = {"PRODUCE", "DIRECT",      "THEATER",   "STAGE",
                                             "MANAGE",  "PERFORMANCE", "PERFORMER", "STAGE"};
  const std::vector<std::string> moods = {"EMBARRASSED", "RELIEVED", "JEALOUS", "STAGE", "SAD"};
  for (day on = first_day - 3; on <= first_day + 60; on += 3) {
    EXPECT_EQ(queried.due(on), log.due(on)) << format_day(on);
    EXPECT_EQ(queried.count_lesson("CURTAIN1", curtain1, on),
              log.count_lesson("CURTAIN1", curtain1, on));
    EXPECT_EQ(queried.count_lesson("MOODS", moods, on), log.count_lesson("MOODS", moods, on));
    for (int days : {0, 1, 7, 30})
      EXPECT_EQ(queried.answers_per_day(on, days), log.answers_per_day(on, days)) << days;
  }
  for (std::size_t at_most : {0u, 1u, 3u, 50u})
    EXPECT_EQ(queried.missed_most(at_most), log.missed_most(at_most)) << at_most;
  for (int least : {1, 2, 5, 9})
    EXPECT_EQ(queried.comfortable_speed(least), log.comfortable_speed(least)) << least;
  for (int least : {1, 2, 3})
    EXPECT_EQ(queried.confused_letters(least), log.confused_letters(least)) << least;
}

void sql(const std::filesystem::path& path, const char* text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Each item's state is kept as its answers come (in the file, in the transaction of each
// answer; on the page, in memory) and made from the answers when an older store is brought up
// to date. Every way gives what a full replay of the answers gives.
TEST(AnswerLog, AnswersEveryQueryAsTheSqliteStoreDoes) {
  std::string folder = ::testing::TempDir() + "kolvari-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::filesystem::path path = std::filesystem::path(folder) / "progress.sqlite";
  std::vector<answer> kept;
  answer_log one_by_one;
  {
    store file = store::open(path);
    for (const answer& a : learner()) {
      file.record(a);
      kept.push_back(as_kept(a));
      one_by_one.add(as_kept(a));
    }
  }
  const answer_log log(kept);  // the full replay
  {
    SCOPED_TRACE("kept answer by answer in the file");
    const store file = store::open(path);
    ASSERT_EQ(file.answers(), log.answers()) << "as_kept is what the file gives back";
    expect_same_queries(file, log);
  }
  {
    SCOPED_TRACE("kept answer by answer in memory, as the page keeps them");
    expect_same_queries(one_by_one, log);
  }
  // The store as the first schema left it: answers alone.
  sql(path,
      "DROP TABLE items; DROP TABLE speeds; DROP TABLE confusion_counts; DROP TABLE outbox;"
      " DROP TABLE refusals;"
      " DROP INDEX answers_by_item; PRAGMA user_version = 1");
  const std::filesystem::path old_copy = path.string() + ".old";
  std::filesystem::copy_file(path, old_copy);
  std::filesystem::permissions(old_copy, std::filesystem::perms::owner_read);
  {
    SCOPED_TRACE("an older store, read-only, answered from its answers");
    store file = store::open(old_copy);
    EXPECT_FALSE(file.keeping());
    expect_same_queries(file, log);
  }
  {
    SCOPED_TRACE("an older store brought up to date");
    {
      store file = store::open(path);
      EXPECT_TRUE(file.keeping());
      EXPECT_FALSE(file.take_notice());
    }
    const store file = store::open(path);
    expect_same_queries(file, log);
  }
  // The fixture has what makes the queries differ from trivial ones.
  EXPECT_FALSE(log.confused_letters(2).empty());
  EXPECT_TRUE(log.comfortable_speed(5).has_value());
  EXPECT_GE(log.missed_most(50).size(), 4u);
  std::filesystem::remove_all(folder);
}

// The page keeps what the answers left and not the answers: read back from its records and
// then kept answer by answer (an answer dated before its item's last one asking for the item's
// answers, as the page reads them), it answers every query as a full replay does.
TEST(AnswerLog, WhatTheAnswersLeftAnswersAsTheAnswersDo) {
  const std::vector<answer> all = learner();
  std::vector<answer> kept;
  for (const answer& a : all) kept.push_back(as_kept(a));
  const answer_log log(kept);  // the full replay
  for (const std::size_t made_from : {std::size_t{0}, kept.size() / 2, kept.size()}) {
    SCOPED_TRACE(made_from);
    // Made once from the answers there were, written as records and read back.
    const std::vector<answer> before(kept.begin(), kept.begin() + made_from);
    const auto read = summary_of(records_of(answer_log(before).summary()));
    ASSERT_TRUE(read);
    std::vector<answer> given = before;
    int asked_for_answers = 0;
    answer_log page(*read, [&](const item& what) {
      ++asked_for_answers;
      std::vector<answer> its;
      for (const answer& a : given)
        if (a.asked == what) its.push_back(a);
      return its;
    });
    for (std::size_t i = made_from; i < kept.size(); ++i) {
      page.add(kept[i]);
      given.push_back(kept[i]);
      // What the page puts for the item is its state as a replay of its answers leaves it.
      const item_state* st = page.state_of(kept[i].asked);
      ASSERT_NE(st, nullptr);
      EXPECT_EQ(state_of(state_record_of(*st)), *st);
    }
    EXPECT_TRUE(page.answers().empty()) << "no answer held";
    expect_same_queries(page, log);
    // The fixture's two answers dated before their items' last come after the first half.
    EXPECT_EQ(asked_for_answers, made_from < kept.size() ? 2 : 0);
  }
}

TEST(PageRecord, WhatTheAnswersLeftReadsBackOnlyAsWritten) {
  const answer_summary summary = answer_log(learner()).summary();
  const summary_records good = records_of(summary);
  for (std::size_t t = 0; t < good.size(); ++t)
    ASSERT_FALSE(good[t].empty()) << summary_tables[t].store;
  const auto read = summary_of(good);
  ASSERT_TRUE(read);
  EXPECT_EQ(records_of(*read), good);
  // Each table's first record spoiled in one field: the whole is not read, and the page makes
  // it again from the answers.
  const struct {
    std::size_t table, field;
    std::string value;
  } spoiled[] = {
      {0, 0, "2"},          {0, 1, "card"}, {0, 4, "-1"},      {0, 5, "NaN"},
      {0, 6, "2026-02-30"}, {0, 7, "soon"}, {0, 8, "won"},     {0, 9, "0"},
      {0, 9, "1.5"},        {0, 10, "-1"},  {0, 10, "999999"}, {0, 3, std::string(300, 'A')},
      {1, 0, "yesterday"},  {1, 1, "0"},    {1, 1, "x"},       {2, 0, "-1"},
      {2, 1, "999999"},     {2, 2, "0"},    {3, 0, "q"},       {3, 1, "AB"},
      {3, 2, "0"},
  };
  for (const auto& s : spoiled) {
    summary_records records = good;
    records[s.table][0][s.field] = s.value;
    EXPECT_FALSE(summary_of(records))
        << summary_tables[s.table].store << "." << summary_tables[s.table].fields[s.field].name
        << " = " << s.value.substr(0, 20);
  }
  for (std::size_t t = 0; t < good.size(); ++t) {
    summary_records twice = good;
    twice[t].push_back(twice[t][0]);
    EXPECT_FALSE(summary_of(twice)) << summary_tables[t].store << ": one key twice";
    summary_records shorter = good;
    shorter[t][0].pop_back();
    EXPECT_FALSE(summary_of(shorter)) << summary_tables[t].store << ": a field missing";
  }
}

TEST(PageRecord, AnAnswerReadsBackAsTheStoreKeepsIt) {
  // The fixture's seconds of 90000 and -5 must read back too. Reading refuses such values, so they
  // have to be brought into range when the record is written.
  for (const answer& a : learner()) EXPECT_EQ(answer_of(record_of(a)), as_kept(a)) << a.asked.name;
}

TEST(PageRecord, ARecordNotAsWrittenIsNotRead) {
  // The one valid record, from which every case below is made by changing a single field.
  const std::vector<std::string> good =
      record_of({item::word("MOOD"), "NOOD", outcome::missed, 1.5, first_day, 600});
  // If this were not read, each refusal below would pass for the wrong reason.
  ASSERT_TRUE(answer_of(good));
  // Many of these would pass a lenient number parser: a sign, a fraction, a hexadecimal form,
  // infinity, or 1e999, which is too large for a double. The days include one that is well formed
  // but not in the calendar.
  const struct {
    std::size_t field;
    std::string value;
  } spoiled[] = {
      {0, "2"},  // a newer schema
      {0, "1.5"},
      {0, ""},
      {1, "card"},
      {1, "SIGN"},
      {5, "first try"},
      {6, "-1"},
      {6, "fast"},
      {6, "Infinity"},
      {6, "NaN"},
      {6, "1e999"},
      {7, "2026-02-30"},
      {7, "yesterday"},
      {8, "86400"},
      {8, "-1"},
      {8, "12.5"},
      {8, "0x10"},
      {2, std::string(longest_record_text + 1, 'A')},
      {4, std::string(100000, 'x')},
  };
  for (const auto& s : spoiled) {
    std::vector<std::string> fields = good;
    fields[s.field] = s.value;
    // The message shows only the first 20 characters, as one of the values is 100000 long.
    EXPECT_FALSE(answer_of(fields))
        << record_fields[s.field].name << " = " << s.value.substr(0, 20);
  }
  // A missing field is refused even though those before it are good, and so is one too many below.
  std::vector<std::string> shorter = good;
  shorter.pop_back();
  EXPECT_FALSE(answer_of(shorter));
  std::vector<std::string> longer = good;
  longer.push_back("1");
  EXPECT_FALSE(answer_of(longer));
  std::vector<std::string> longest = good;
  // The longest text is still read, while one character more is among the refused cases above.
  longest[3] = std::string(longest_record_text, 'A');
  EXPECT_TRUE(answer_of(longest)) << "as long as a text may be";
}

// Which letter was read as which, and where in the shown word: blanks not counted, either
// case, a letter missed or added left out. The store keeps each pair at that place.
TEST(ConfusedLetters, PairEachLetterReadWrongAtItsPlaceInTheShownWord) {
  struct c {
    const char* shown;
    const char* typed;
    std::vector<letter_pair> pairs;
  };
  const std::vector<c> cases = {
      {"MOOD", "NOOD", {{'M', 'N', 1}}},
      {"THEATER", "THEATRE", {{'E', 'R', 6}, {'R', 'E', 7}}},
      {"MAKE UP", "nake yp", {{'M', 'N', 1}, {'U', 'Y', 5}}},
      {"SET PIECE", "SETPIEXE", {{'C', 'X', 7}}},
      {"VILLAIN", "VILAIN", {}},             // a letter missed
      {"MASK", "MASKS", {}},                 // a letter added
      {"PROPS", "PRAPSS", {{'O', 'A', 3}}},  // added, and one read wrong
      {"CURTAIN", "CURTIN", {}},
      {"SCENERY", "SCENRY", {}},
      {"JAZZ", "jazy", {{'Z', 'Y', 4}}},
      {"QUIZ", "quiz", {}},
      {"ZANY", "zAnY", {}},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {}},
  };
  for (const c& t : cases) {
    SCOPED_TRACE(std::string(t.shown) + " read as " + t.typed);
    const std::vector<letter_pair> got = confused_letters(t.shown, t.typed);
    ASSERT_EQ(got.size(), t.pairs.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].shown, t.pairs[i].shown) << i;
      EXPECT_EQ(got[i].typed, t.pairs[i].typed) << i;
      EXPECT_EQ(got[i].at, t.pairs[i].at) << i;
    }
  }
  EXPECT_EQ(squeezed("a Quiz of z"), "AQUIZOFZ");

  std::string folder = ::testing::TempDir() + "kolvari-letters-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/progress.sqlite";
  store::open(path).record({item::word("MAKE UP"), "nake yp", outcome::missed, 1.5, first_day, 0});
  std::string kept;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, "SELECT position, shown, typed FROM confusions ORDER BY position",
        [](void* out, int n, char** values, char**) {
          for (int i = 0; i < n; ++i)
            *static_cast<std::string*>(out) += std::string(values[i]) + " ";
          return 0;
        },
        &kept, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(kept, "1 M N 5 U Y ");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kolvari::progress
