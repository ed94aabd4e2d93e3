// A small RAII wrapper over the SQLite C API: a connection, statements, the
// values bound to and read from them, and the store's error text. Only this
// wrapper (sqlite_db.cpp) and the opening of a connection (open.cpp: its
// flags, set-up and the library's configuration) call SQLite; the C header
// stays inside those two files, so every other file sees only these types.
// A Db opened in serialized mode may be shared between threads; a Stmt
// belongs to one thread at a time.
#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

namespace korvane::store {

// "<generic text>: <detail> (<extended code>)", the generic text alone when
// the two are equal, and " (SQLITE_BUSY)" after code 5.
std::string SqliteErrorText(int extended_code, std::string_view detail);

// How many failures this process has met so far of the kinds that another
// process writing the store can cause for a moment: a file that cannot be
// opened, a read-only store, a busy one, a malformed page, an I/O error.
// The owner's write-ahead log coming or going while a reader that may not
// write joins it gives these; such a reader reads again when the count grew
// while it read (app/read_again.h, web/store_reader.h). Thread-safe.
uint64_t PassingFailureCount();

class Db;
class Stmt;

// Holds a connection's mutex for a scope. SQLite's own calls take the same
// (recursive) mutex, so work that runs many calls on a shared connection
// takes it once instead of contending for it at every call. A connection
// without a mutex (opened for one thread) makes this a no-op.
class DbLock {
 public:
  explicit DbLock(const Db& db);
  ~DbLock();
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

// A value bound to a statement parameter: NULL, a text or an integer. A
// text is a view; the caller keeps its bytes alive until the binding call
// returns (bindings copy them, but for Stmt::BindTextView).
class Param {
 public:
  enum class Kind { kNull, kText, kInteger };

  Param(std::nullopt_t) {}
  Param(std::string_view text) : kind_(Kind::kText), text_(text) {}
  Param(const std::string& text) : Param(std::string_view(text)) {}
  Param(const char* text) : Param(std::string_view(text)) {}
  // nullopt as NULL.
  Param(std::optional<std::string_view> text)
      : kind_(text ? Kind::kText : Kind::kNull), text_(text.value_or(std::string_view())) {}
  Param(int64_t value) : kind_(Kind::kInteger), integer_(value) {}
  Param(int value) : Param(int64_t{value}) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  int64_t integer() const { return integer_; }

 private:
  Kind kind_ = Kind::kNull;
  std::string_view text_;
  int64_t integer_ = 0;
};

using Params = std::initializer_list<Param>;

class Db {
 public:
  Db() = default;
  explicit Db(sqlite3* handle) : handle_(handle) {}
  Db(Db&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() { Close(); }

  // For the opening of a connection (store/open.cpp).
  sqlite3* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Closes the connection; the result is ignored, as every caller does.
  void Close();

  // Runs a script of statements without parameters, stopping at the first failure.
  Status Exec(std::string_view sql);
  Result<Stmt> Prepare(std::string_view sql);
  // Prepares sql and binds params to its parameters 1, 2, ... in order.
  Result<Stmt> Prepare(std::string_view sql, Params params);
  // The error for a failed call, built while the connection's mutex is held.
  Status Error(int code) const;
  // Rows changed by the latest INSERT, UPDATE or DELETE on this connection.
  int64_t Changes() const;
  // The path of the main database file; empty for a store without a file.
  std::string FileName() const;
  // Whether the connection may only read its file.
  bool IsReadOnly() const;
  // How long a statement that meets another connection's lock waits before
  // it fails with the busy error ("PRAGMA busy_timeout").
  Status SetBusyTimeout(std::chrono::milliseconds wait);

 private:
  sqlite3* handle_ = nullptr;
};

// Plain deferred transaction that rolls back unless committed. Begun while
// the connection is inside a transaction already (one that holds the write
// lock for a longer piece of work), it is a savepoint within that one: its
// commit releases the savepoint, its rollback undoes only its own writes,
// and the outer transaction decides what is kept.
class Transaction {
 public:
  static Result<Transaction> Begin(Db& db);
  // Takes the write lock at once, waiting out the busy timeout. For writes
  // that read first: a deferred transaction that reads and then writes fails
  // at once (SQLITE_BUSY) when another connection wrote in between.
  static Result<Transaction> BeginImmediate(Db& db);
  Transaction(Transaction&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), nested_(other.nested_) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { Rollback(); }
  Status Commit();
  void Rollback();

 private:
  Transaction(Db* db, bool nested) : db_(db), nested_(nested) {}
  static Result<Transaction> BeginWith(Db& db, std::string_view begin);
  Db* db_;
  bool nested_;
};

// The storage class of a value in a result row.
enum class ValueType { kNull, kInteger, kReal, kText, kBlob };

// One value of a result row, read once in its storage class. The text (of
// a text or a BLOB) points into the statement and stays valid until the
// statement steps, resets or is destroyed; it is never a null pointer.
struct Value {
  ValueType type = ValueType::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

class Stmt {
 public:
  Stmt() = default;
  Stmt(Db* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Parameters count from 1, as in SQLite.
  Status BindText(int index, std::string_view text);
  // Binds text without copying it. REQUIRES: its bytes stay valid until the
  // statement is reset or rebound.
  Status BindTextView(int index, std::string_view text);
  // Binds bytes as a BLOB (copied).
  Status BindBlob(int index, std::string_view bytes);
  Status BindInt64(int index, int64_t value);
  Status BindDouble(int index, double value);
  Status BindNull(int index);
  Status Bind(int index, const Param& param);
  // Binds params to the parameters 1, 2, ... in order.
  Status BindAll(std::span<const Param> params);
  Status BindAll(Params params) { return BindAll(std::span(params.begin(), params.size())); }

  // true: a row is ready; false: the statement is done.
  Result<bool> Step();
  // Runs a statement that returns no rows to its end.
  Status Run();
  // Makes the statement ready to run again; bindings are kept.
  void Reset();

  // The columns of the current row. REQUIRES: the last Step() gave true
  // (names and the count need only a prepared statement).
  int ColumnCount() const;
  std::string_view ColumnName(int column) const;
  ValueType ColumnType(int column) const;
  bool ColumnIsNull(int column) const { return ColumnType(column) == ValueType::kNull; }
  // Column text (a BLOB's bytes as they are); empty for NULL.
  std::string_view ColumnText(int column) const;
  int64_t ColumnInt64(int column) const;
  double ColumnDouble(int column) const;
  // The whole value at once: one call into SQLite (and one hold of a shared
  // connection's mutex) rather than one per property.
  Value ColumnValue(int column) const;
  // The column's value after SQLite's numeric affinity: a text that looks
  // like a number as that number, anything else as ColumnValue gives it.
  Value ColumnNumericValue(int column) const;
  // The declared type of a result column that is a table's column, as its
  // table declares it; empty for any other column. Needs only a prepared
  // statement.
  std::string_view ColumnDeclType(int column) const;

 private:
  Status BindResult(int code);
  Db* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares sql, binds params to the parameters 1, 2, ... in order and runs
// it to its end.
Status Run(Db& db, std::string_view sql, Params params);

// Whether the store holds a table of that name.
Result<bool> HasTable(Db& db, std::string_view table);

}  // namespace korvane::store
