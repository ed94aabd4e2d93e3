// A small RAII wrapper over the SQLite C API: a connection, statements, and
// the store's error text. A Db opened in serialized mode may be shared
// between threads; a Stmt belongs to one thread at a time.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane::store {

// "<generic text>: <detail> (<extended code>)", the generic text alone when
// the two are equal, and " (SQLITE_BUSY)" after code 5.
std::string SqliteErrorText(int extended_code, std::string_view detail);

class Stmt;

// Holds a connection's mutex for a scope. SQLite's own calls take the same
// (recursive) mutex, so work that runs many calls on a shared connection
// takes it once instead of contending for it at every call.
class DbLock {
 public:
  explicit DbLock(sqlite3* db) : mutex_(db ? sqlite3_db_mutex(db) : nullptr) {
    sqlite3_mutex_enter(mutex_);
  }
  ~DbLock() { sqlite3_mutex_leave(mutex_); }
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

class Db {
 public:
  Db() = default;
  explicit Db(sqlite3* handle) : handle_(handle) {}
  Db(Db&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() { Close(); }

  sqlite3* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Closes the connection; the result is ignored, as every caller does.
  void Close();

  // Runs a script of statements without parameters, stopping at the first failure.
  Status Exec(std::string_view sql);
  Result<Stmt> Prepare(std::string_view sql);
  // The error for a failed call, built while the connection's mutex is held.
  Status Error(int code) const;

 private:
  sqlite3* handle_ = nullptr;
};

// Plain deferred transaction that rolls back unless committed.
class Transaction {
 public:
  static Result<Transaction> Begin(Db& db);
  // Takes the write lock at once, waiting out the busy timeout. For writes
  // that read first: a deferred transaction that reads and then writes fails
  // at once (SQLITE_BUSY) when another connection wrote in between.
  static Result<Transaction> BeginImmediate(Db& db);
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { Rollback(); }
  Status Commit();
  void Rollback();

 private:
  explicit Transaction(Db* db) : db_(db) {}
  Db* db_;
};

class Stmt {
 public:
  Stmt() = default;
  Stmt(Db* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Stmt(Stmt&& other) noexcept
      : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }

  // Parameters count from 1, as in SQLite.
  Status BindText(int index, std::string_view text);
  Status BindOptionalText(int index, std::optional<std::string_view> text);
  Status BindInt64(int index, int64_t value);
  Status BindDouble(int index, double value);
  Status BindNull(int index);

  // true: a row is ready; false: the statement is done.
  Result<bool> Step();
  // Runs a statement that returns no rows to its end.
  Status Run();
  // Makes the statement ready to run again; bindings are kept.
  void Reset();
  void ClearBindings();

  // The columns of the current row. REQUIRES: the last Step() gave true
  // (names and the count need only a prepared statement).
  int ColumnCount() const { return sqlite3_column_count(stmt_); }
  std::string_view ColumnName(int column) const { return sqlite3_column_name(stmt_, column); }
  int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
  bool ColumnIsNull(int column) const { return ColumnType(column) == SQLITE_NULL; }
  // Column text (a BLOB's bytes as they are); empty for NULL.
  std::string_view ColumnText(int column) const;
  int64_t ColumnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }
  double ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

 private:
  Status BindResult(int code);
  Db* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares sql, binds texts to the parameters 1, 2, ... in order (nullopt as
// NULL) and runs it to its end.
Status RunWithTexts(Db& db, std::string_view sql,
                    std::initializer_list<std::optional<std::string_view>> texts);

}  // namespace korvane::store
