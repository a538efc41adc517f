// The SQLite the progress store calls.
#include <sqlite3.h>

#include "runtime/on_demand.h"

// Gives the SQLite functions defined here C linkage and passes each call, arguments unchanged, to
// the function of the same name reached through KOLVARI_CALL. sqlite3.h declares these names too,
// so callers include the usual header and write ordinary SQLite calls. The two close functions
// answer a null connection themselves; the others forward whatever they are given.
KOLVARI_ON_DEMAND_LIBRARY(KOLVARI_ON_DEMAND_SONAME)

extern "C" {

int sqlite3_open(const char* filename, sqlite3** db) {
  return KOLVARI_CALL(sqlite3_open)(filename, db);
}
int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
  return KOLVARI_CALL(sqlite3_open_v2)(filename, db, flags, vfs);
}
// Closing no connection is a harmless no-op, as SQLite's own is: a store that never opened
// one loads nothing when it goes.
int sqlite3_close(sqlite3* db) {
  return db ? KOLVARI_CALL(sqlite3_close)(db) : SQLITE_OK;
}
int sqlite3_close_v2(sqlite3* db) {
  return db ? KOLVARI_CALL(sqlite3_close_v2)(db) : SQLITE_OK;
}
int sqlite3_busy_timeout(sqlite3* db, int ms) {
  return KOLVARI_CALL(sqlite3_busy_timeout)(db, ms);
}
int sqlite3_extended_result_codes(sqlite3* db, int onoff) {
  return KOLVARI_CALL(sqlite3_extended_result_codes)(db, onoff);
}
int sqlite3_db_readonly(sqlite3* db, const char* name) {
  return KOLVARI_CALL(sqlite3_db_readonly)(db, name);
}
const char* sqlite3_errmsg(sqlite3* db) {
  return KOLVARI_CALL(sqlite3_errmsg)(db);
}
// Needs no connection, so open_connection can still explain a failed open that left its handle
// null.
const char* sqlite3_errstr(int code) {
  return KOLVARI_CALL(sqlite3_errstr)(code);
}
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                 void* argument, char** errmsg) {
  return KOLVARI_CALL(sqlite3_exec)(db, sql, callback, argument, errmsg);
}
// Each successful insert into a rowid table replaces this value, so store::record reads it before
// adding confusions.
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) {
  return KOLVARI_CALL(sqlite3_last_insert_rowid)(db);
}
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail) {
  return KOLVARI_CALL(sqlite3_prepare_v2)(db, sql, bytes, statement, tail);
}
int sqlite3_step(sqlite3_stmt* statement) {
  return KOLVARI_CALL(sqlite3_step)(statement);
}
// Null is forwarded here, unlike in the closes; finalize_all makes no call when its list is empty.
int sqlite3_finalize(sqlite3_stmt* statement) {
  return KOLVARI_CALL(sqlite3_finalize)(statement);
}
int sqlite3_bind_double(sqlite3_stmt* statement, int i, double value) {
  return KOLVARI_CALL(sqlite3_bind_double)(statement, i, value);
}
int sqlite3_bind_int64(sqlite3_stmt* statement, int i, sqlite3_int64 value) {
  return KOLVARI_CALL(sqlite3_bind_int64)(statement, i, value);
}
int sqlite3_bind_null(sqlite3_stmt* statement, int i) {
  return KOLVARI_CALL(sqlite3_bind_null)(statement, i);
}
// With SQLITE_TRANSIENT as the destructor SQLite copies the text at once, which lets the store
// bind temporaries such as std::string(1, p.shown).
int sqlite3_bind_text(sqlite3_stmt* statement, int i, const char* text, int bytes,
                      void (*destructor)(void*)) {
  return KOLVARI_CALL(sqlite3_bind_text)(statement, i, text, bytes, destructor);
}
int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
  return KOLVARI_CALL(sqlite3_column_bytes)(statement, column);
}
int sqlite3_column_type(sqlite3_stmt* statement, int column) {
  return KOLVARI_CALL(sqlite3_column_type)(statement, column);
}
int sqlite3_reset(sqlite3_stmt* statement) {
  return KOLVARI_CALL(sqlite3_reset)(statement);
}
// Bindings outlive a reset. Without this call, a test statement queued with answer_id 0, which
// leaves parameter 4 unbound, would keep the answer id bound by the previous use of the cached
// insert.
int sqlite3_clear_bindings(sqlite3_stmt* statement) {
  return KOLVARI_CALL(sqlite3_clear_bindings)(statement);
}
double sqlite3_column_double(sqlite3_stmt* statement, int column) {
  return KOLVARI_CALL(sqlite3_column_double)(statement, column);
}
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
  return KOLVARI_CALL(sqlite3_column_int64)(statement, column);
}
// The pointer lasts only until the row is left or converted, so statement::text copies it
// immediately.
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
  return KOLVARI_CALL(sqlite3_column_text)(statement, column);
}

}  // extern "C"
