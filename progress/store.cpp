#include "progress/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "progress/answer_log.h"
#include "progress/codes.h"
#include "progress/letters.h"

namespace kolvari::progress {
namespace {

// "KOLV": marks a file as ours, so that another program's database is never taken for one.
constexpr int application_id = 0x4B4F4C56;
constexpr int busy_milliseconds = 5000;

// Each step takes the schema from its index to the next version, inside one transaction.
constexpr const char* migrations[] = {
    // 0 -> 1
    R"(CREATE TABLE answers(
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
};
constexpr int schema_version = static_cast<int>(std::size(migrations));

struct sql_error : std::runtime_error {
  int code;
  sql_error(sqlite3* db, int c) : std::runtime_error(sqlite3_errmsg(db)), code(c) {}
};

void exec(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw sql_error(db, rc);
}

// One prepared statement; throws on any failure.
class statement {
 public:
  statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw sql_error(db, rc);
  }
  ~statement() { sqlite3_finalize(stmt_); }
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

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throw sql_error(db_, rc);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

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
  exec(db, "BEGIN IMMEDIATE");
  try {
    const auto from = single_integer(db, "PRAGMA user_version");
    if (from < 0 || from > schema_version) throw std::runtime_error("an unknown schema version");
    if (from == 0) exec(db, ("PRAGMA application_id = " + std::to_string(application_id)).c_str());
    for (auto v = from; v < schema_version; ++v) {
      exec(db, migrations[v]);
      exec(db, ("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
    }
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// One line, whatever the path holds.
std::string not_kept(const std::filesystem::path& path, const std::string& why) {
  std::string line = "Progress is not kept: " + path.string() + " " + why + ".";
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

// Makes a new store beside `path` and links it into place, so that the name never stands
// for a half-made file; a store another copy made meanwhile is kept.
void create_store(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
  if (ec) throw std::runtime_error(ec.message());
  std::string temp = path.string() + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  close(fd);
  try {
    sqlite3* db = open_connection(temp, SQLITE_OPEN_READWRITE);
    try {
      migrate(db);
      exec(db, "PRAGMA journal_mode = WAL");
    } catch (...) {
      sqlite3_close_v2(db);
      throw;
    }
    if (sqlite3_close_v2(db) != SQLITE_OK) throw std::runtime_error("could not close a new store");
    if (link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
      throw std::system_error(errno, std::generic_category());
    }
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  unlink(temp.c_str());
}

}  // namespace


store::store() = default;
store::store(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
store::~store() {
  sqlite3_close_v2(db_);
}
store::store(store&& other) noexcept {
  *this = std::move(other);
}
store& store::operator=(store&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
    keeping_ = std::exchange(other.keeping_, false);
    create_on_write_ = std::exchange(other.create_on_write_, false);
    notice_ = std::move(other.notice_);
    notice_taken_ = other.notice_taken_;
    held_ = std::move(other.held_);
    keeper_ = std::move(other.keeper_);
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
    bool sound = false;
    {
      statement check(s.db_, "PRAGMA quick_check");
      sound = check.step() && check.text(0) == "ok";
    }
    if (!sound) {
      s.give_up(not_kept(path, "is damaged"), false);
      return s;
    }
    if (folder_read_only) {
      s.give_up(not_kept(path, "is in a folder that cannot be written"));
      return s;
    }
    if (read_only || sqlite3_db_readonly(s.db_, "main") == 1) {
      s.give_up(not_kept(path, "is read-only"));
      return s;
    }
    if (version < schema_version) migrate(s.db_);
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
  if (!still_readable) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

std::optional<std::string> store::take_notice() {
  if (!notice_ || notice_taken_) return std::nullopt;
  notice_taken_ = true;
  return notice_;
}

bool store::ensure_open_for_writing() {
  if (!keeping_) return false;
  if (!create_on_write_) return db_ != nullptr;
  try {
    create_store(path_);
  } catch (const std::exception& e) {
    give_up(not_kept(path_, std::string("cannot be made (") + e.what() + ")"));
    return false;
  }
  std::optional<std::string> earlier = std::move(notice_);
  *this = open(path_);
  if (earlier) notice_ = std::move(earlier);
  return keeping_;
}

void store::record(const answer& a) {
  if (!ensure_open_for_writing()) return;
  try {
    exec(db_, "BEGIN IMMEDIATE");
    try {
      statement insert(db_,
                       "INSERT INTO answers(kind, lesson, item, typed, outcome, speed, day, second)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      insert.bind(1, kind_code(a.asked.kind))
          .bind(2, a.asked.lesson)
          .bind(3, a.asked.name)
          .bind(4, a.typed)
          .bind(5, outcome_code(a.result))
          .bind_speed(6, a.asked.kind == item_kind::word ? a.speed : 0)
          .bind(7, format_day(a.on))
          .bind(8, std::clamp(a.second, 0, 86399));
      insert.step();
      const std::vector<letter_pair> pairs = confusions_of(a);
      if (!pairs.empty()) {
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
        for (const letter_pair& p : pairs) {
          statement confused(
              db_, "INSERT INTO confusions(answer, position, shown, typed) VALUES (?, ?, ?, ?)");
          confused.bind(1, id)
              .bind(2, static_cast<sqlite3_int64>(p.at))
              .bind(3, std::string(1, p.shown))
              .bind(4, std::string(1, p.typed));
          confused.step();
        }
      }
      exec(db_, "COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const sql_error& e) {
    const bool busy = e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED;
    give_up(not_kept(path_, busy ? "is in use by another program"
                                 : std::string("could not be written (") + e.what() + ")"));
  }
}

std::vector<answer> store::answers() const {
  std::vector<answer> all;
  if (!db_) return all;
  try {
    statement s(
        db_,
        "SELECT kind, lesson, item, typed, outcome, speed, day, second FROM answers ORDER BY id");
    while (s.step()) {
      answer a;
      a.asked = {kind_from(s.text(0)), s.text(1), s.text(2)};
      a.typed = s.text(3);
      a.result = outcome_from(s.text(4));
      // As they are written: another program may have stored anything.
      const double speed = s.real(5);
      a.speed = std::isfinite(speed) && speed > 0 ? speed : 0;
      a.on = parse_day(s.text(6)).value_or(0);
      a.second = static_cast<int>(std::clamp<sqlite3_int64>(s.integer(7), 0, 86399));
      all.push_back(std::move(a));
    }
  } catch (const sql_error&) {
    all.clear();
  }
  return all;
}

// The queries are the answer log's, over every answer; what SQL counts faster stays SQL.
std::vector<item_state> store::states() const {
  return answer_log(answers()).states();
}

std::vector<item> store::due(day on) const {
  return answer_log(answers()).due(on);
}

std::vector<item> store::fresh(const std::vector<item>& candidates, std::size_t at_most) const {
  return answer_log(answers()).fresh(candidates, at_most);
}

std::optional<day> store::next_due() const {
  return answer_log(answers()).next_due();
}

lesson_counts store::count_lesson(const std::string& lesson, const std::vector<std::string>& words,
                                  day on) const {
  return answer_log(answers()).count_lesson(lesson, words, on);
}

std::vector<missed_count> store::missed_most(std::size_t at_most) const {
  return answer_log(answers()).missed_most(at_most);
}

std::vector<int> store::answers_per_day(day last, int days) const {
  std::vector<int> counts(static_cast<std::size_t>(std::max(days, 0)), 0);
  if (!db_ || counts.empty()) return counts;
  try {
    statement s(db_, "SELECT day, count(*) FROM answers WHERE day BETWEEN ? AND ? GROUP BY day");
    s.bind(1, format_day(last - days + 1)).bind(2, format_day(last));
    while (s.step()) {
      const auto d = parse_day(s.text(0));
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
  return answer_log(answers()).comfortable_speed(least_words);
}

std::vector<confusion> store::confused_letters(int least) const {
  std::vector<confusion> pairs;
  if (!db_) return pairs;
  try {
    statement s(db_,
                "SELECT shown, typed, count(*) AS n FROM confusions GROUP BY shown, typed"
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
  if (data && data[0] == '/') return std::filesystem::path(data) / "kolvari" / "progress.sqlite";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "kolvari" / "progress.sqlite";
  }
  return std::nullopt;
}

}  // namespace kolvari::progress
