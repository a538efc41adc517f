/*
 * Reads and updates the outbox tables of a store's SQLite file through a connection opened on
 * demand. Each public operation first calls ready(), which opens and checks the file if there is
 * no connection, and does nothing or returns an empty result when it is false. SQLite errors
 * travel as `failed` exceptions inside this code and stop at the public methods, where fail()
 * keeps the message and closes the connection, so the next call starts with a new one. Rows leave
 * the queued state through mark_sent or set_aside.
 */
#include "progress/outbox.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace kolvari::progress {
namespace {

constexpr int application_id = 0x4B4F4C56;
// A lower bound: a store of version 2 is turned down, one of version 3 or later is accepted.
constexpr int outbox_version = 3;
// How long a statement waits for another connection's lock before it fails.
constexpr int busy_milliseconds = 5000;

struct failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Owns one prepared statement and turns SQLite's error codes into `failed`. Parameters are
// numbered from 1, columns from 0. It must not outlive the connection it was made on.
class query {
 public:
  query(sqlite3* db, const char* sql) : db_(db) {
    // If this throws, the destructor does not run, but SQLite leaves stmt_ null on a failed
    // prepare, so nothing is leaked.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw failed(sqlite3_errmsg(db));
  }
  ~query() { sqlite3_finalize(stmt_); }
  query(const query&) = delete;
  query& operator=(const query&) = delete;
  query& bind(int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not live until
    // step().
    check(
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  query& bind(int i, long long v) {
    check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  // True with a row to read, false when the statement is finished; anything else throws, a lock
  // still held after the wait included.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw failed(sqlite3_errmsg(db_));
  }
  // Needed before the same statement is bound and run again, since SQLite refuses to bind one that
  // is still in progress.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) const {
    // The text is fetched before its length, as the length is that of the converted text. NULL
    // becomes an empty string.
    const auto* p = sqlite3_column_text(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throw failed(sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw failed(sqlite3_errmsg(db));
}

// The first column of the first row, or 0 when there is no row.
long long single(sqlite3* db, const char* sql) {
  query q(db, sql);
  return q.step() ? q.integer(0) : 0;
}

}  // namespace

outbox::outbox(std::filesystem::path store) : path_(std::move(store)) {}
outbox::~outbox() {
  close();
}

// Harmless without a connection, as SQLite ignores a null handle; db_ is cleared so that ready()
// opens again.
void outbox::close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// `why` is already a copy of SQLite's message, which would not outlast the connection closed here.
void outbox::fail(const std::string& why) {
  problem_ = why;
  close();
}

bool outbox::ready() {
  if (db_) return true;
  std::error_code ec;
  // A store not made yet is an ordinary case, so it gives false without setting a problem.
  if (!std::filesystem::is_regular_file(path_, ec)) return false;
  // Never made here: the store makes its file, with its schema, at its first answer.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite may hand out a connection even when opening fails; it supplies the message and is
    // then closed by fail().
    fail(db_ ? sqlite3_errmsg(db_) : "cannot be opened");
    return false;
  }
  sqlite3_busy_timeout(db_, busy_milliseconds);
  try {
    // A file of another kind or an older schema is closed again without a problem noted, and
    // looked at anew at the next call.
    if (single(db_, "PRAGMA application_id") != application_id ||
        single(db_, "PRAGMA user_version") < outbox_version) {
      close();
      return false;
    }
  } catch (const failed& e) {
    fail(e.what());
    return false;
  }
  problem_.clear();
  return true;
}

// Reading does not change the state: the same rows come back until they are marked sent or set
// aside.
std::vector<queued_statement> outbox::queued(const std::string& lrs, std::size_t at_most) {
  std::vector<queued_statement> out;
  if (!ready()) return out;
  try {
    query q(db_,
            "SELECT id, uuid, statement FROM outbox WHERE lrs = ? AND state = 'queued'"
            " ORDER BY id LIMIT ?");
    q.bind(1, lrs).bind(2, static_cast<long long>(at_most));
    while (q.step()) out.push_back({q.integer(0), q.text(1), q.text(2)});
  } catch (const failed& e) {
    fail(e.what());
    // Rows read before the error are dropped, so the caller gets the whole batch or nothing.
    out.clear();
  }
  return out;
}

// All rows or none: if the third of rows 4, 5 and 6 fails, 4 and 5 are rolled back and all three
// stay queued.
void outbox::mark_sent(const std::vector<long long>& rows) {
  if (rows.empty() || !ready()) return;
  try {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not midway. It stands outside the inner try because there is nothing to roll back if it
    // fails.
    exec(db_, "BEGIN IMMEDIATE");
    try {
      // The test on the state keeps a row already set aside from becoming sent, and makes marking
      // a row twice harmless.
      query q(db_, "UPDATE outbox SET state = 'sent' WHERE id = ? AND state = 'queued'");
      for (const long long row : rows) {
        q.bind(1, row);
        q.step();
        q.reset();
      }
      exec(db_, "COMMIT");
    } catch (...) {
      // Called directly and not through exec(), so that a failing rollback does not replace the
      // error being passed on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const failed& e) {
    fail(e.what());
  }
}

void outbox::set_aside(long long row) {
  if (!ready()) return;
  try {
    query q(db_, "UPDATE outbox SET state = 'set-aside' WHERE id = ? AND state = 'queued'");
    q.bind(1, row);
    q.step();
  } catch (const failed& e) {
    fail(e.what());
  }
}

outbox_counts outbox::counts(const std::string& lrs) {
  outbox_counts c;
  if (!ready()) return c;
  try {
    // A state without rows gives no group, so its count keeps the 0 it started with.
    query q(db_, "SELECT state, count(*) FROM outbox WHERE lrs = ? GROUP BY state");
    q.bind(1, lrs);
    while (q.step()) {
      const std::string state = q.text(0);
      if (state == "queued")
        c.queued = q.integer(1);
      else if (state == "sent")
        c.sent = q.integer(1);
      else if (state == "set-aside")
        c.set_aside = q.integer(1);
    }
  } catch (const failed& e) {
    fail(e.what());
  }
  return c;
}

std::vector<std::string> outbox::others(const std::string& lrs) {
  std::vector<std::string> out;
  if (!ready()) return out;
  try {
    query q(db_,
            "SELECT DISTINCT lrs FROM outbox WHERE lrs != ? AND state = 'queued' ORDER BY lrs");
    q.bind(1, lrs);
    while (q.step()) out.push_back(q.text(0));
  } catch (const failed& e) {
    fail(e.what());
  }
  return out;
}

// Empty when no refusal is noted, but also when the store is not ready or the query fails.
std::optional<refusal> outbox::refused(const std::string& lrs) {
  if (!ready()) return std::nullopt;
  try {
    query q(db_, "SELECT credentials, status FROM refusals WHERE lrs = ?");
    q.bind(1, lrs);
    if (q.step()) return refusal{q.text(0), static_cast<int>(q.integer(1))};
  } catch (const failed& e) {
    fail(e.what());
  }
  return std::nullopt;
}

void outbox::refuse(const std::string& lrs, const std::string& joined, int status) {
  if (!ready()) return;
  try {
    query q(db_, "INSERT OR REPLACE INTO refusals(lrs, credentials, status) VALUES (?, ?, ?)");
    // `joined` is kept in the credentials column, from which refused() reads it back.
    q.bind(1, lrs).bind(2, joined).bind(3, static_cast<long long>(status));
    q.step();
  } catch (const failed& e) {
    fail(e.what());
  }
}

void outbox::forget_refusal(const std::string& lrs) {
  if (!ready()) return;
  try {
    query q(db_, "DELETE FROM refusals WHERE lrs = ?");
    q.bind(1, lrs);
    q.step();
  } catch (const failed& e) {
    fail(e.what());
  }
}

}  // namespace kolvari::progress
