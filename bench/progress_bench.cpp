// The progress store at a thousand answers and at a million: opening it, REVIEW's way to its
// first item and PROGRESS's questions, one answer's record, and one full read of the answers
// for comparison (goal: REVIEW and PROGRESS at 1 M within 2 x their time at 1 k, opening
// within 2 x a bare open, one answer within 1.2 x a bare transaction of the same rows, and so
// in a class, its statement queued with it, against the same rows and the statement's).
// bench/progress_scale.sh runs it and prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lesson/engine.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/traits/traits.h"
#include "progress/day.h"
#include "progress/store.h"

namespace {

using namespace kolvari;
using namespace kolvari::progress;

const day today = *parse_day("2027-01-04");

std::vector<const lesson_description*> lessons() {
  return {&curtain1_lesson(), &curtain2_lesson(), &curtain3_lesson(),
          &traits_lesson(),   &moods_lesson(),    &hearts_lesson()};
}

void sql(sqlite3* db, const char* text) {
  if (sqlite3_exec(db, text, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "progress_bench: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A store of `n` answers, 100 a day up to today, as the first schema kept them: opening it
// through the store brings it up to date, as a learner's store of years is.
std::filesystem::path store_of(long n) {
  static std::map<long, std::filesystem::path> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  // In PROGRESS_BENCH_DIR when given (and left there), else in a folder of its own.
  static const std::filesystem::path dir = [] {
    if (const char* given = std::getenv("PROGRESS_BENCH_DIR")) return std::filesystem::path(given);
    char name[] = "/tmp/kolvari-progress-bench-XXXXXX";
    static const std::filesystem::path folder = mkdtemp(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return folder;
  }();
  const std::filesystem::path path = dir / ("progress-" + std::to_string(n) + ".sqlite");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sql(db, R"(PRAGMA application_id = 1263488086; PRAGMA journal_mode = WAL;
             CREATE TABLE answers(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, lesson TEXT NOT NULL,
               item TEXT NOT NULL, typed TEXT NOT NULL, outcome TEXT NOT NULL, speed REAL,
               day TEXT NOT NULL, second INTEGER NOT NULL);
             CREATE INDEX answers_by_day ON answers(day);
             CREATE TABLE confusions(answer INTEGER NOT NULL, position INTEGER NOT NULL,
               shown TEXT NOT NULL, typed TEXT NOT NULL);
             PRAGMA user_version = 1; BEGIN)");
  std::vector<item> items;
  for (const lesson_description* l : lessons())
    for (const std::string& w : lesson_words(*l)) items.push_back(item::sign(l->name, w));
  for (char c = 'A'; c <= 'Z'; ++c) items.push_back(item::letter(c));
  for (int w = 0; w < 200; ++w) items.push_back(item::word("WORD" + std::to_string(w)));
  std::mt19937 random(7);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  const char* kinds[] = {"sign", "letter", "word"};
  const char* outcomes[] = {"first", "first", "first", "second", "missed"};
  for (long i = 0; i < n; ++i) {
    const item& it = items[random() % items.size()];
    const std::string on = format_day(today - static_cast<day>((n - 1 - i) / 100));
    sqlite3_bind_text(insert, 1, kinds[static_cast<int>(it.kind)], -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, it.lesson.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, it.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, "3", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, outcomes[random() % 5], -1, SQLITE_STATIC);
    if (it.kind == item_kind::word)
      sqlite3_bind_double(insert, 6, 1 + 0.5 * static_cast<double>(random() % 6));
    else
      sqlite3_bind_null(insert, 6);
    sqlite3_bind_text(insert, 7, on.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 8, 36000 + i % 100 * 60);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sql(db, "COMMIT");
  sqlite3_close(db);
  { store s = store::open(path); }  // brought up to date once, not timed
  made[n] = path;
  return path;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1000L, 10000L, 100000L, 1000000L}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

// sqlite3_open_v2 and one read of the schema: what any opening costs.
void BM_BareOpen(benchmark::State& state) {
  const auto path = store_of(state.range(0));
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sql(db, "PRAGMA user_version");
    sqlite3_close_v2(db);
  }
}
BENCHMARK(BM_BareOpen)->Apply(sizes);

// Until the store answers; the whole file's check goes on beside the run (a run that ends
// before it is done waits for it at its end, outside this time).
void BM_Open(benchmark::State& state) {
  const auto path = store_of(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    store s = store::open(path);
    benchmark::DoNotOptimize(s.keeping());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_Open)->Apply(sizes)->UseManualTime();

// Every answer read once, as the sqlite3 shell reads them.
void BM_FullRead(benchmark::State& state) {
  const auto path = store_of(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT kind, lesson, item, typed, outcome, speed, day, second FROM answers",
                       -1, &s, nullptr);
    long bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) bytes += sqlite3_column_bytes(s, 2);
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close_v2(db);
}
BENCHMARK(BM_FullRead)->Apply(sizes);

// What REVIEW asks before its first item.
void BM_ReviewFirstItem(benchmark::State& state) {
  const store s = store::open(store_of(state.range(0)));
  std::vector<item> signs;
  for (const lesson_description* l : lessons())
    for (const std::string& w : lesson_words(*l)) signs.push_back(item::sign(l->name, w));
  for (auto _ : state) {
    std::vector<item> queue = s.due(today);
    std::vector<item> candidates;
    for (const confusion& c : s.confused_letters(2)) candidates.push_back(item::letter(c.shown));
    candidates.insert(candidates.end(), signs.begin(), signs.end());
    for (const item& i : s.fresh(candidates, 3)) queue.push_back(i);
    benchmark::DoNotOptimize(queue.data());
  }
}
BENCHMARK(BM_ReviewFirstItem)->Apply(sizes);

// What PROGRESS asks for its screen.
void BM_Progress(benchmark::State& state) {
  const store s = store::open(store_of(state.range(0)));
  for (auto _ : state) {
    int learned = 0;
    for (const lesson_description* l : lessons())
      learned += s.count_lesson(l->name, lesson_words(*l), today).learned;
    benchmark::DoNotOptimize(learned);
    benchmark::DoNotOptimize(s.missed_most(5).data());
    benchmark::DoNotOptimize(s.comfortable_speed());
    benchmark::DoNotOptimize(s.answers_per_day(today, 30).data());
  }
}
BENCHMARK(BM_Progress)->Apply(sizes);

// One answer kept, with its item's state, against a bare transaction of the same rows.
void BM_Record(benchmark::State& state) {
  store s = store::open(store_of(state.range(0)));
  int i = 0;
  for (auto _ : state)
    s.record({item::sign("CURTAIN1", "THEATER"), "3",
              i++ % 3 ? outcome::first_try : outcome::missed, 0, today, 100});
}
BENCHMARK(BM_Record)->Apply(sizes);

// The same for a learner in a class: the answer's statement is made and queued with it.
void BM_RecordInAClass(benchmark::State& state) {
  store s = store::open(store_of(state.range(0)));
  s.join({"http://127.0.0.1:9/xAPI/", "https://school.example", "learner 17", "0.2.0"});
  int i = 0;
  for (auto _ : state)
    s.record({item::sign("CURTAIN1", "THEATER"), "3",
              i++ % 3 ? outcome::first_try : outcome::missed, 0, today, 100, 4.2});
}
BENCHMARK(BM_RecordInAClass)->Apply(sizes);

void BM_BareTransaction(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(store_of(state.range(0)).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sql(db, "PRAGMA synchronous = FULL");
  for (auto _ : state) {
    sql(db,
        "BEGIN IMMEDIATE;"
        " INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second)"
        "  VALUES ('sign', 'CURTAIN1', 'THEATER', '3', 'first', NULL, '2027-01-04', 100);"
        " INSERT OR REPLACE INTO items VALUES ('sign', 'CURTAIN1', 'THEATER', 3.1, 5.2, 20822, "
        "20825, 'first', 7, 1);"
        " COMMIT");
  }
  sqlite3_close_v2(db);
}
BENCHMARK(BM_BareTransaction)->Apply(sizes);

// The bare transaction with the outbox's row of a statement as long as one of ours.
void BM_BareTransactionWithStatement(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(store_of(state.range(0)).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sql(db, "PRAGMA synchronous = FULL");
  const std::string insert =
      "BEGIN IMMEDIATE;"
      " INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second)"
      "  VALUES ('sign', 'CURTAIN1', 'THEATER', '3', 'first', NULL, '2027-01-04', 100);"
      " INSERT OR REPLACE INTO items VALUES ('sign', 'CURTAIN1', 'THEATER', 3.1, 5.2, 20822, "
      "20825, 'first', 7, 1);"
      " INSERT INTO outbox(uuid, lrs, statement, answer) VALUES (lower(hex(randomblob(16))),"
      " 'http://127.0.0.1:9/xAPI/', '" + std::string(900, 'x') + "', last_insert_rowid());"
      " COMMIT";
  for (auto _ : state) sql(db, insert.c_str());
  sqlite3_close_v2(db);
}
BENCHMARK(BM_BareTransactionWithStatement)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
