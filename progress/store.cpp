#include "progress/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "progress/answer_log.h"
#include "progress/codes.h"
#include "progress/letters.h"
#include "progress/xapi.h"

namespace kolvari::progress {
namespace {

// "KOLV": marks a file as ours, so that another program's database is never taken for one.
constexpr int application_id = 0x4B4F4C56;
// How long SQLite retries a lock held elsewhere before a call fails with SQLITE_BUSY.
constexpr int busy_milliseconds = 5000;

void fill_item_tables(sqlite3* db);

// Each step takes the schema from its index to the next version, inside one transaction: its
// SQL, then what is made from the answers already kept.
struct migration {
  const char* sql;
  void (*fill)(sqlite3*);
};
constexpr migration migrations[] = {
    // 0 -> 1
    {R"(CREATE TABLE answers(
         id INTEGER PRIMARY KEY,
         kind TEXT NOT NULL CHECK (kind IN ('sign', 'letter', 'word')),
         lesson TEXT NOT NULL,
         item TEXT NOT NULL,
         typed TEXT NOT NULL,
         outcome TEXT NOT NULL CHECK (outcome IN ('first', 'second', 'missed')),
         speed REAL,
         day TEXT NOT NULL,
         second INTEGER NOT NULL);
       CREATE INDEX answers_by_day ON answers(day);
       CREATE TABLE confusions(
         answer INTEGER NOT NULL REFERENCES answers(id),
         position INTEGER NOT NULL,
         shown TEXT NOT NULL,
         typed TEXT NOT NULL);)",
     nullptr},
    // 1 -> 2: what the queries ask, kept beside the answers and updated with each, so that a
    // query costs what the items cost, not what the years of answers cost.
    {R"(CREATE TABLE items(
         kind TEXT NOT NULL,
         lesson TEXT NOT NULL,
         item TEXT NOT NULL,
         stability REAL NOT NULL,
         difficulty REAL NOT NULL,
         last_day INTEGER NOT NULL,
         due_day INTEGER NOT NULL,
         last_outcome TEXT NOT NULL,
         asked INTEGER NOT NULL,
         missed INTEGER NOT NULL,
         PRIMARY KEY (kind, lesson, item)) WITHOUT ROWID;
       CREATE INDEX items_by_due ON items(due_day);
       CREATE INDEX answers_by_item ON answers(kind, lesson, item);
       CREATE TABLE speeds(
         half INTEGER PRIMARY KEY,
         right INTEGER NOT NULL,
         asked INTEGER NOT NULL);
       CREATE TABLE confusion_counts(
         shown TEXT NOT NULL,
         typed TEXT NOT NULL,
         n INTEGER NOT NULL,
         PRIMARY KEY (shown, typed)) WITHOUT ROWID;)",
     fill_item_tables},
    // 2 -> 3: the statements for a class's record store, each queued in its answer's
    // transaction, and the record store's refusal of the credentials, kept until they change.
    // A store whose version was set back by hand over them keeps them.
    {R"(CREATE TABLE IF NOT EXISTS outbox(
         id INTEGER PRIMARY KEY,
         uuid TEXT NOT NULL UNIQUE,
         lrs TEXT NOT NULL,
         statement TEXT NOT NULL,
         state TEXT NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'sent', 'set-aside')),
         answer INTEGER REFERENCES answers(id));
       CREATE INDEX IF NOT EXISTS outbox_by_state ON outbox(lrs, state, id);
       CREATE TABLE IF NOT EXISTS refusals(
         lrs TEXT PRIMARY KEY,
         credentials TEXT NOT NULL,
         status INTEGER NOT NULL);)",
     nullptr},
};
// Equals the number of steps, so appending a step raises the version by itself; steps already
// there must keep their index.
constexpr int schema_version = static_cast<int>(std::size(migrations));

// Copies the message at once, because SQLite replaces its own with the next call on the
// connection, such as the ROLLBACK that runs while this is in flight.
struct sql_error : std::runtime_error {
  int code;
  sql_error(sqlite3* db, int c) : std::runtime_error(sqlite3_errmsg(db)), code(c) {}
};

void exec(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw sql_error(db, rc);
}

// `work` under the write lock, all of it kept or none; its failure goes on up.
template <class Work>
void in_write_transaction(sqlite3* db, Work&& work) {
  exec(db, "BEGIN IMMEDIATE");
  try {
    work();
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// One prepared statement; throws on any failure.
class statement {
 public:
  statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw sql_error(db, rc);
  }
  // One of `prepared`, made at its first use and ready again after each: what every answer
  // runs is not prepared anew for each.
  statement(sqlite3* db, const char* sql, prepared_statements& prepared) : db_(db), reused_(true) {
    for (const auto& [text, stmt] : prepared)
      if (text == sql) stmt_ = stmt;
    if (stmt_) return;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw sql_error(db, rc);
    prepared.emplace_back(sql, stmt_);
  }
  ~statement() {
    if (!reused_) {
      sqlite3_finalize(stmt_);
      return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;

  statement& bind(int i, const std::string& text) {
    check(
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  statement& bind(int i, sqlite3_int64 v) {
    check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  statement& bind_real(int i, double v) {
    check(sqlite3_bind_double(stmt_, i, v));
    return *this;
  }
  statement& bind_speed(int i, double v) {
    check(v > 0 ? sqlite3_bind_double(stmt_, i, v) : sqlite3_bind_null(stmt_, i));
    return *this;
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw sql_error(db_, rc);
  }
  std::string text(int col) const {
    const auto* p = sqlite3_column_text(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }
  sqlite3_int64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  // Ready to run again with new values.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throw sql_error(db_, rc);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool reused_ = false;
};

// Gives 0 when the query returns no row.
sqlite3_int64 single_integer(sqlite3* db, const char* sql) {
  statement s(db, sql);
  return s.step() ? s.integer(0) : 0;
}

const char* kind_code(item_kind k) {
  return code_of(kind_codes, k);
}
// What the file holds is outside input: anything unknown reads as a sign, or as missed.
item_kind kind_from(const std::string& code) {
  return from_code<item_kind>(kind_codes, code).value_or(item_kind::sign);
}
const char* outcome_code(outcome o) {
  return code_of(outcome_codes, o);
}
outcome outcome_from(const std::string& code) {
  return from_code<outcome>(outcome_codes, code).value_or(outcome::missed);
}

// An answer as the answers table holds it, in these columns.
#define KOLVARI_ANSWER_COLUMNS "kind, lesson, item, typed, outcome, speed, day, second"
constexpr const char* every_answer = "SELECT " KOLVARI_ANSWER_COLUMNS " FROM answers ORDER BY id";
constexpr const char* answers_of_item =
    "SELECT " KOLVARI_ANSWER_COLUMNS
    " FROM answers WHERE kind = ? AND lesson = ? AND item = ? ORDER BY id";
answer answer_from(const statement& s) {
  answer a;
  a.asked = {kind_from(s.text(0)), s.text(1), s.text(2)};
  a.typed = s.text(3);
  a.result = outcome_from(s.text(4));
  // As they are written: another program may have stored anything.
  const double speed = s.real(5);
  a.speed = std::isfinite(speed) && speed > 0 ? speed : 0;
  a.on = parse_day(s.text(6)).value_or(0);
  a.second = static_cast<int>(std::clamp<sqlite3_int64>(s.integer(7), 0, 86399));
  return a;
}

// Items in the answer log's order: by kind as the enum has them, then lesson and name.
#define KOLVARI_ITEM_ORDER \
  "CASE kind WHEN 'sign' THEN 0 WHEN 'letter' THEN 1 ELSE 2 END, lesson, item"
#define KOLVARI_STATE_COLUMNS \
  "kind, lesson, item, stability, difficulty, last_day, due_day, last_outcome, asked, missed"
item_state state_from(const statement& s) {
  item_state st;
  st.what = {kind_from(s.text(0)), s.text(1), s.text(2)};
  st.remembered = {s.real(3), s.real(4)};
  st.last_asked = static_cast<day>(s.integer(5));
  st.due = static_cast<day>(s.integer(6));
  st.last = outcome_from(s.text(7));
  st.asked = static_cast<int>(s.integer(8));
  st.missed = static_cast<int>(s.integer(9));
  return st;
}

constexpr const char* put_answer =
    "INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* find_state =
    "SELECT " KOLVARI_STATE_COLUMNS " FROM items WHERE kind = ? AND lesson = ? AND item = ?";
constexpr const char* put_state =
    "INSERT OR REPLACE INTO items(" KOLVARI_STATE_COLUMNS ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
void finalize_all(prepared_statements& prepared) {
  for (const auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
  prepared.clear();
}

void write_state(sqlite3* db, const item_state& st, prepared_statements& prepared) {
  statement put(db, put_state, prepared);
  put.bind(1, kind_code(st.what.kind)).bind(2, st.what.lesson).bind(3, st.what.name);
  put.bind_real(4, st.remembered.stability).bind_real(5, st.remembered.difficulty);
  put.bind(6, static_cast<sqlite3_int64>(st.last_asked))
      .bind(7, static_cast<sqlite3_int64>(st.due));
  put.bind(8, outcome_code(st.last));
  put.bind(9, static_cast<sqlite3_int64>(st.asked)).bind(10, static_cast<sqlite3_int64>(st.missed));
  put.step();
}

void add_speeds(sqlite3* db, const speed_tally& tally) {
  if (tally.empty()) return;
  statement add(db,
                "INSERT INTO speeds(half, right, asked) VALUES (?, ?, ?)"
                " ON CONFLICT(half) DO UPDATE SET right = right + excluded.right, asked = asked + "
                "excluded.asked");
  for (const auto& [half, counts] : tally) {
    add.bind(1, static_cast<sqlite3_int64>(half))
        .bind(2, static_cast<sqlite3_int64>(counts.first))
        .bind(3, static_cast<sqlite3_int64>(counts.second));
    add.step();
    add.reset();
  }
}

void fill_item_tables(sqlite3* db) {
  std::vector<answer> all;
  {
    statement s(db, every_answer);
    while (s.step()) all.push_back(answer_from(s));
  }
  prepared_statements prepared;
  try {
    for (const auto& [key, st] : replay(all)) write_state(db, st, prepared);
  } catch (...) {
    finalize_all(prepared);
    throw;
  }
  finalize_all(prepared);
  speed_tally tally;
  for (const answer& a : all) tally_speed(tally, a);
  add_speeds(db, tally);
  exec(db,
       "INSERT INTO confusion_counts(shown, typed, n)"
       " SELECT shown, typed, count(*) FROM confusions GROUP BY shown, typed");
}

// The path as an SQLite URI, every byte that could be taken for more than a name escaped.
std::string uri_of(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (const char ch : std::filesystem::absolute(path).string()) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("/-._~").find(ch) != std::string_view::npos) {
      uri += ch;
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      uri += code;
    }
  }
  return uri;
}

// `unchanging`: a store no one is writing (it has no write-ahead log beside it) in a folder
// where SQLite cannot make the files it reads a store of ours with, read as it is.
sqlite3* open_connection(const std::filesystem::path& path, int flags, bool unchanging = false) {
  sqlite3* db = nullptr;
  const int rc = unchanging ? sqlite3_open_v2((uri_of(path) + "?immutable=1").c_str(), &db,
                                              flags | SQLITE_OPEN_URI, nullptr)
                            : sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw std::runtime_error(why);
  }
  sqlite3_busy_timeout(db, busy_milliseconds);
  sqlite3_extended_result_codes(db, 0);
  return db;
}

// Brings an empty database or one of an older schema up to date; another copy may be doing
// the same, so the version is read again under the write lock.
void migrate(sqlite3* db) {
  in_write_transaction(db, [db] {
    const auto from = single_integer(db, "PRAGMA user_version");
    if (from < 0 || from > schema_version) throw std::runtime_error("an unknown schema version");
    if (from == 0) exec(db, ("PRAGMA application_id = " + std::to_string(application_id)).c_str());
    for (auto v = from; v < schema_version; ++v) {
      exec(db, migrations[v].sql);
      if (migrations[v].fill) migrations[v].fill(db);
      exec(db, ("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
    }
  });
}

// The whole file's check, on a connection of its own: false only when damage is found.
bool whole_file_sound(const std::filesystem::path& path) {
  try {
    sqlite3* db = open_connection(path, SQLITE_OPEN_READONLY);
    bool sound = true;
    try {
      statement check(db, "PRAGMA quick_check");
      sound = check.step() && check.text(0) == "ok";
    } catch (const sql_error& e) {
      sound = e.code != SQLITE_CORRUPT && e.code != SQLITE_NOTADB;
    }
    sqlite3_close_v2(db);
    return sound;
  } catch (const std::exception&) {
    return true;  // not checked: what the opening checked found nothing wrong
  }
}

// One line, whatever the path holds.
std::string not_kept(const std::filesystem::path& path, const std::string& why) {
  std::string line = "Progress is not kept: " + path.string() + " " + why + ".";
  for (char& c : line) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and turn
    // into question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

// Makes a new store beside `path` and links it into place, so that the name never stands
// for a half-made file; a store another copy made meanwhile is kept.
void create_store(const std::filesystem::path& path) {
  std::error_code ec;
  // A bare file name has an empty parent, which stands for the current folder.
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
  if (ec) throw std::runtime_error(ec.message());
  // In the same folder as `path`, because a hard link cannot cross file systems.
  std::string temp = path.string() + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  // mkstemp is used only to reserve a unique name; SQLite takes the zero-length file for an empty
  // database.
  close(fd);
  try {
    sqlite3* db = open_connection(temp, SQLITE_OPEN_READWRITE);
    try {
      migrate(db);
      // Must follow migrate(), since the journal mode cannot change to WAL inside a transaction.
      // The file remembers it.
      exec(db, "PRAGMA journal_mode = WAL");
    } catch (...) {
      sqlite3_close_v2(db);
      throw;
    }
    // Closing the last connection folds the write-ahead log into the main file, so the single file
    // linked below holds everything.
    if (sqlite3_close_v2(db) != SQLITE_OK) throw std::runtime_error("could not close a new store");
    // link() refuses an existing name where rename() would replace it. EEXIST therefore means
    // another copy's store is there, and counts as success.
    if (link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
      throw std::system_error(errno, std::generic_category());
    }
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  // Removes only the temporary name; the linked file lives on under `path`.
  unlink(temp.c_str());
}

}  // namespace

store::store() = default;
store::store(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
store::~store() {
  close_connection();
}

// The check's connection closes first, so that the store's own is the last and leaves no
// write-ahead log: a copy of the file alone then holds every answer kept.
void store::close_connection() {
  if (whole_check_.valid()) whole_check_.wait();
  forget_statements();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void store::forget_statements() {
  finalize_all(prepared_);
}
store::store(store&& other) noexcept {
  *this = std::move(other);
}
store& store::operator=(store&& other) noexcept {
  if (this != &other) {
    close_connection();
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
    keeping_ = std::exchange(other.keeping_, false);
    create_on_write_ = std::exchange(other.create_on_write_, false);
    item_states_beside_ = std::exchange(other.item_states_beside_, false);
    whole_check_ = std::exchange(other.whole_check_, {});
    prepared_ = std::exchange(other.prepared_, {});
    notice_ = std::move(other.notice_);
    notice_taken_ = other.notice_taken_;
    held_ = std::move(other.held_);
    keeper_ = std::move(other.keeper_);
    member_ = std::move(other.member_);
    on_queued = std::move(other.on_queued);
  }
  return *this;
}

store store::open(const std::filesystem::path& path) {
  store s(nullptr, path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      s.give_up(not_kept(path, "cannot be reached"));
      return s;
    }
    // A store made through the link would land where the link points, if anywhere.
    if (::lstat(path.c_str(), &st) == 0) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(path, ec).string();
      s.give_up(not_kept(path, "is a link to " +
                                   (target.empty() ? std::string("nothing") : target) +
                                   ", which is not there"));
      return s;
    }
    s.keeping_ = true;
    s.create_on_write_ = true;
    return s;
  }
  if (S_ISDIR(st.st_mode)) {
    s.give_up(not_kept(path, "is a folder"));
    return s;
  }
  if (!S_ISREG(st.st_mode)) {
    s.give_up(not_kept(path, "is not a file"));
    return s;
  }
  // An empty file may be a store whose making was cut short elsewhere, or anything else:
  // SQLite would take it for an empty database and write into it.
  if (st.st_size == 0) {
    s.give_up(not_kept(path, "is empty, not a progress store"));
    return s;
  }
  // A file marked read-only stays unchanged, even for a user whom permissions do not stop.
  const bool read_only = (st.st_mode & 0222) == 0;
  // A write-ahead log left beside the store says its last writer did not close it (or that
  // one has it open now): only then is the whole file checked, which costs what the years of
  // answers cost. Other opens check the tables the queries read; damage elsewhere is found
  // where the answers are read, and said then.
  struct stat wal {};
  const bool unclean = ::stat((path.string() + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
  // Nor can a store be kept in a folder the user cannot write (SQLite makes its log and its
  // shared memory there): it is still read.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const bool folder_read_only = ::access(folder.c_str(), W_OK) != 0;
  std::error_code no_log;
  const bool unchanging =
      folder_read_only && !std::filesystem::exists(path.string() + "-wal", no_log);
  try {
    s.db_ = open_connection(
        path, read_only || folder_read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
        unchanging);
    const auto id = single_integer(s.db_, "PRAGMA application_id");
    const auto version = single_integer(s.db_, "PRAGMA user_version");
    const auto tables = single_integer(s.db_, "SELECT count(*) FROM sqlite_master");
    if ((id != application_id && !(id == 0 && version == 0 && tables == 0)) || version < 0) {
      s.give_up(not_kept(path, "is not a progress store"), false);
      return s;
    }
    if (version > schema_version) {
      s.give_up(not_kept(path, "was written by a newer version of KOLVARI"), false);
      return s;
    }
    bool sound = true;
    const bool whole = unclean || version < schema_version;
    for (const char* check_sql :
         whole ? std::vector<const char*>{"PRAGMA quick_check"}
               : std::vector<const char*>{"PRAGMA quick_check(items)", "PRAGMA quick_check(speeds)",
                                          "PRAGMA quick_check(confusion_counts)"}) {
      statement check(s.db_, check_sql);
      sound = sound && check.step() && check.text(0) == "ok";
    }
    if (!sound) {
      s.give_up(not_kept(path, "is damaged"), false);
      return s;
    }
    s.item_states_beside_ = version == schema_version;
    if (folder_read_only) {
      s.give_up(not_kept(path, "is in a folder that cannot be written"));
      return s;
    }
    if (read_only || sqlite3_db_readonly(s.db_, "main") == 1) {
      s.give_up(not_kept(path, "is read-only"));
      return s;
    }
    if (version < schema_version) migrate(s.db_);
    s.item_states_beside_ = true;
    // The rest of the file is checked beside the run: reading goes on, the first write waits
    // for the verdict; a run that ends before the check is done waits for it at its end.
    if (!whole) s.whole_check_ = std::async(std::launch::async, whole_file_sound, path).share();
    exec(s.db_, "PRAGMA journal_mode = WAL");
    exec(s.db_, "PRAGMA synchronous = FULL");
    s.keeping_ = true;
  } catch (const sql_error& e) {
    s.give_up(not_kept(path, e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED
                                 ? "is in use by another program"
                             : e.code == SQLITE_CORRUPT || e.code == SQLITE_NOTADB
                                 ? std::string("is damaged (") + e.what() + ")"
                                 : std::string("cannot be opened (") + e.what() + ")"),
              false);
  } catch (const std::exception& e) {
    s.give_up(not_kept(path, std::string("cannot be opened (") + e.what() + ")"), false);
  }
  return s;
}

void store::give_up(const std::string& why, bool still_readable) {
  keeping_ = false;
  create_on_write_ = false;
  if (!notice_) notice_ = why;
  if (!still_readable) close_connection();
}

bool store::damage_found(bool wait) {
  if (!whole_check_.valid()) return false;
  if (!wait && whole_check_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  const bool sound = whole_check_.get();
  whole_check_ = {};
  if (sound) return false;
  give_up(not_kept(path_, "is damaged"), false);
  return true;
}

std::optional<std::string> store::take_notice() {
  damage_found(false);
  if (!notice_ || notice_taken_) return std::nullopt;
  notice_taken_ = true;
  return notice_;
}

bool store::ensure_open_for_writing() {
  if (damage_found(true) || !keeping_) return false;
  if (!create_on_write_) return db_ != nullptr;
  try {
    create_store(path_);
  } catch (const std::exception& e) {
    give_up(not_kept(path_, std::string("cannot be made (") + e.what() + ")"));
    return false;
  }
  std::optional<std::string> earlier = std::move(notice_);
  std::optional<class_member> member = std::move(member_);
  std::function<void()> queued = std::move(on_queued);
  *this = open(path_);
  if (earlier) notice_ = std::move(earlier);
  member_ = std::move(member);
  on_queued = std::move(queued);
  // The store just made is written only once its check is done, as any other.
  return !damage_found(true) && keeping_;
}

void store::record(const answer& a) {
  if (!ensure_open_for_writing()) return;
  const bool written = write_or_give_up([&] {
    statement insert(db_, put_answer, prepared_);
    insert.bind(1, kind_code(a.asked.kind))
        .bind(2, a.asked.lesson)
        .bind(3, a.asked.name)
        .bind(4, a.typed)
        .bind(5, outcome_code(a.result))
        .bind_speed(6, a.asked.kind == item_kind::word ? a.speed : 0)
        .bind(7, format_day(a.on))
        .bind(8, std::clamp(a.second, 0, 86399));
    insert.step();
    const sqlite3_int64 answer_id = sqlite3_last_insert_rowid(db_);
    const std::vector<letter_pair> pairs = confusions_of(a);
    if (!pairs.empty()) {
      const sqlite3_int64 id = answer_id;
      for (const letter_pair& p : pairs) {
        statement confused(
            db_, "INSERT INTO confusions(answer, position, shown, typed) VALUES (?, ?, ?, ?)");
        confused.bind(1, id)
            .bind(2, static_cast<sqlite3_int64>(p.at))
            .bind(3, std::string(1, p.shown))
            .bind(4, std::string(1, p.typed));
        confused.step();
        statement counted(db_,
                          "INSERT INTO confusion_counts(shown, typed, n) VALUES (?, ?, 1)"
                          " ON CONFLICT(shown, typed) DO UPDATE SET n = n + 1");
        counted.bind(1, std::string(1, p.shown)).bind(2, std::string(1, p.typed));
        counted.step();
      }
    }
    // The item's state, as its answers leave it, in the same transaction as the answer.
    std::optional<item_state> was;
    {
      statement find(db_, find_state, prepared_);
      find.bind(1, kind_code(a.asked.kind)).bind(2, a.asked.lesson).bind(3, a.asked.name);
      if (find.step()) was = state_from(find);
    }
    if (!was || a.on >= was->last_asked) {
      write_state(db_, after(was.value_or(item_state{}), a), prepared_);
    } else {
      // Dated before an answer kept earlier: the item's answers again, in calendar order.
      std::vector<answer> its;
      statement read(db_, answers_of_item);
      read.bind(1, kind_code(a.asked.kind)).bind(2, a.asked.lesson).bind(3, a.asked.name);
      while (read.step()) its.push_back(answer_from(read));
      for (const auto& [key, st] : replay(its)) write_state(db_, st, prepared_);
    }
    speed_tally speed;
    tally_speed(speed, a);
    add_speeds(db_, speed);
    if (member_) {
      const std::string uuid = xapi::new_uuid();
      queue_statement(uuid, xapi::answered_statement(*member_, a, uuid), answer_id);
    }
  });
  if (written && member_ && on_queued) on_queued();
}

bool store::write_or_give_up(const std::function<void()>& work) {
  try {
    in_write_transaction(db_, work);
    return true;
  } catch (const sql_error& e) {
    const bool busy = e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED;
    give_up(not_kept(path_, busy ? "is in use by another program"
                                 : std::string("could not be written (") + e.what() + ")"));
    return false;
  }
}

void store::join(class_member who) {
  member_ = std::move(who);
}

void store::queue_statement(const std::string& uuid, const std::string& text, long long answer_id) {
  statement put(db_, "INSERT INTO outbox(uuid, lrs, statement, answer) VALUES (?, ?, ?, ?)",
                prepared_);
  put.bind(1, uuid).bind(2, member_->lrs).bind(3, text);
  if (answer_id > 0) put.bind(4, static_cast<sqlite3_int64>(answer_id));
  put.step();
}

void store::record_test(const test_result& t) {
  if (!member_ || !ensure_open_for_writing()) return;
  const bool written = write_or_give_up([&] {
    const std::string uuid = xapi::new_uuid();
    queue_statement(uuid, xapi::test_statement(*member_, t, uuid), 0);
  });
  if (written && on_queued) on_queued();
}

bool store::for_each_answer(const std::function<void(const answer&)>& each) const {
  if (!db_) return true;
  try {
    statement s(db_, every_answer);
    while (s.step()) each(answer_from(s));
  } catch (const sql_error&) {
    return false;
  }
  return true;
}

std::vector<answer> store::answers() const {
  std::vector<answer> all;
  if (!for_each_answer([&](const answer& a) { all.push_back(a); })) all.clear();
  return all;
}

// A store of the first schema that cannot be brought up to date (read-only) is asked by
// replaying its answers, as every store once was.
bool store::has_items() const {
  return db_ && item_states_beside_;
}

std::vector<item_state> store::states() const {
  if (!has_items()) return answer_log(answers()).states();
  std::vector<item_state> all;
  try {
    statement s(db_, "SELECT " KOLVARI_STATE_COLUMNS " FROM items ORDER BY " KOLVARI_ITEM_ORDER);
    while (s.step()) all.push_back(state_from(s));
  } catch (const sql_error&) {
    all.clear();
  }
  return all;
}

std::vector<item> store::due(day on) const {
  if (!has_items()) return answer_log(answers()).due(on);
  std::vector<item> items;
  try {
    // The longest overdue first, then the weakest: as the answer log orders them.
    statement s(db_,
                "SELECT kind, lesson, item FROM items WHERE due_day <= ?"
                " ORDER BY due_day, stability, " KOLVARI_ITEM_ORDER);
    s.bind(1, static_cast<sqlite3_int64>(on));
    while (s.step()) items.push_back({kind_from(s.text(0)), s.text(1), s.text(2)});
  } catch (const sql_error&) {
    items.clear();
  }
  return items;
}

std::vector<item> store::fresh(const std::vector<item>& candidates, std::size_t at_most) const {
  if (!has_items()) return answer_log(answers()).fresh(candidates, at_most);
  std::vector<item> items;
  try {
    statement asked(db_, "SELECT 1 FROM items WHERE kind = ? AND lesson = ? AND item = ?");
    for (const item& c : candidates) {
      if (items.size() >= at_most) break;
      if (std::find(items.begin(), items.end(), c) != items.end()) continue;
      asked.bind(1, kind_code(c.kind)).bind(2, c.lesson).bind(3, c.name);
      if (!asked.step()) items.push_back(c);
      asked.reset();
    }
  } catch (const sql_error&) {
    items.clear();
  }
  return items;
}

std::optional<day> store::next_due() const {
  if (!has_items()) return answer_log(answers()).next_due();
  try {
    statement s(db_, "SELECT min(due_day) FROM items");
    if (s.step() && !s.is_null(0)) return static_cast<day>(s.integer(0));
  } catch (const sql_error&) {
  }
  return std::nullopt;
}

lesson_counts store::count_lesson(const std::string& lesson, const std::vector<std::string>& words,
                                  day on) const {
  if (!has_items()) return answer_log(answers()).count_lesson(lesson, words, on);
  std::map<std::string, std::pair<outcome, day>> known;
  try {
    statement s(db_,
                "SELECT item, last_outcome, due_day FROM items WHERE kind = 'sign' AND lesson = ?");
    s.bind(1, lesson);
    while (s.step()) known[s.text(0)] = {outcome_from(s.text(1)), static_cast<day>(s.integer(2))};
  } catch (const sql_error&) {
    known.clear();
  }
  lesson_counts counts;
  std::set<std::string> seen;
  for (const std::string& w : words) {
    if (!seen.insert(w).second) continue;
    const auto it = known.find(w);
    if (it == known.end()) {
      ++counts.fresh;
      continue;
    }
    if (it->second.first != outcome::missed) ++counts.learned;
    if (it->second.second <= on) ++counts.due;
  }
  return counts;
}

std::vector<missed_count> store::missed_most(std::size_t at_most) const {
  if (!has_items()) return answer_log(answers()).missed_most(at_most);
  std::vector<missed_count> missed;
  try {
    statement s(
        db_,
        "SELECT kind, lesson, item, missed, asked FROM items WHERE missed > 0 AND kind != 'letter'"
        " ORDER BY missed DESC, " KOLVARI_ITEM_ORDER " LIMIT ?");
    s.bind(1, static_cast<sqlite3_int64>(std::min<std::size_t>(at_most, 1u << 30)));
    while (s.step())
      missed.push_back({{kind_from(s.text(0)), s.text(1), s.text(2)},
                        static_cast<int>(s.integer(3)),
                        static_cast<int>(s.integer(4))});
  } catch (const sql_error&) {
    missed.clear();
  }
  return missed;
}

// Slot 0 is the day `last - days + 1`. With `last` 100 and `days` 30, day 71 goes to slot 0 and
// day 100 to slot 29; days without answers stay 0.
std::vector<int> store::answers_per_day(day last, int days) const {
  std::vector<int> counts(static_cast<std::size_t>(std::max(days, 0)), 0);
  if (!db_ || counts.empty()) return counts;
  try {
    statement s(db_, "SELECT day, count(*) FROM answers WHERE day BETWEEN ? AND ? GROUP BY day");
    s.bind(1, format_day(last - days + 1)).bind(2, format_day(last));
    while (s.step()) {
      const auto d = parse_day(s.text(0));
      // SQL compared the days as text, so the parsed day is checked again before it becomes an
      // index.
      if (d && *d <= last && *d > last - days) {
        counts[static_cast<std::size_t>(*d - (last - days + 1))] = static_cast<int>(s.integer(1));
      }
    }
  } catch (const sql_error&) {
    std::fill(counts.begin(), counts.end(), 0);
  }
  return counts;
}

std::optional<double> store::comfortable_speed(int least_words) const {
  if (!has_items()) return answer_log(answers()).comfortable_speed(least_words);
  speed_tally tally;
  try {
    statement s(db_, "SELECT half, right, asked FROM speeds");
    while (s.step())
      tally[static_cast<int>(s.integer(0))] = {static_cast<int>(s.integer(1)),
                                               static_cast<int>(s.integer(2))};
  } catch (const sql_error&) {
    return std::nullopt;
  }
  return comfortable_speed_of(tally, least_words);
}

std::vector<confusion> store::confused_letters(int least) const {
  std::vector<confusion> pairs;
  if (!db_) return pairs;
  try {
    statement s(db_,
                has_items()
                    ? "SELECT shown, typed, n FROM confusion_counts WHERE n >= ?"
                      " ORDER BY n DESC, shown, typed"
                    : "SELECT shown, typed, count(*) AS n FROM confusions GROUP BY shown, typed"
                      " HAVING n >= ? ORDER BY n DESC, shown, typed");
    s.bind(1, static_cast<sqlite3_int64>(least));
    while (s.step()) {
      const std::string shown = s.text(0), typed = s.text(1);
      if (shown.size() == 1 && typed.size() == 1)
        pairs.push_back({shown[0], typed[0], static_cast<int>(s.integer(2))});
    }
  } catch (const sql_error&) {
    pairs.clear();
  }
  return pairs;
}

std::optional<std::filesystem::path> default_store_path() {
  // Relative values are to be ignored, as the base directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  // An unset, empty or relative value falls through to HOME, which must be absolute as well.
  if (data && data[0] == '/') return std::filesystem::path(data) / "kolvari" / "progress.sqlite";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "kolvari" / "progress.sqlite";
  }
  return std::nullopt;
}

}  // namespace kolvari::progress
