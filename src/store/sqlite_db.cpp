// The SQLite wrapper: statements, transactions and the store's error text.
// Error texts are read under the connection's mutex so threads sharing one
// serialized connection each see the message of their own failure.
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace korvane::store {

// Carries calls into SQLite and turns its result codes into Status and Result values. A statement
// prepared through Db is bound, stepped and read through Stmt, which keeps a pointer to its Db to
// reach the connection's error state. A failed call goes to ErrorOf, which counts passing failures
// and words the error with SqliteErrorText. Exec, Prepare and Step hold DbLock from the call until
// that text is built. Transaction sends its begin and end through Db::Exec, and opens a savepoint
// when a transaction is already running.
std::string SqliteErrorText(int extended_code, std::string_view detail) {
  std::string generic = sqlite3_errstr(extended_code & 0xff);
  std::string text = generic;
  if (detail != generic) {
    text += ": ";
    text += detail;
  }
  text += " (" + std::to_string(extended_code) + ")";
  // Compares the whole extended code, so 517 (a busy snapshot, 5 in its low byte) gets the generic
  // busy text but not this suffix.
  if (extended_code == SQLITE_BUSY) text += " (SQLITE_BUSY)";
  return text;
}

namespace {

std::atomic<uint64_t> passing_failures{0};

void CountIfPassing(int extended_code) {
  // The low byte is the primary code, so extended forms count too: 517 & 0xff is 5, SQLITE_BUSY.
  switch (extended_code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    // Relaxed order is enough: the number stands alone and publishes no other data between
    // threads.
    case SQLITE_PROTOCOL: passing_failures.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
  }
}

// Whether the failure was a full disk: SQLite's own code for it, or an I/O
// error whose system call failed for want of space (growing the shared
// memory of the write-ahead log, say, which SQLite reports as I/O error).
bool DiskFull(sqlite3* db, int extended_code) {
  if ((extended_code & 0xff) == SQLITE_FULL) return true;
  return (extended_code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC;
}

// What an I/O error's extended code says failed.
std::string_view FailedStep(int extended_code) {
  switch (extended_code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ: return "Lesen gescheitert";
    case SQLITE_IOERR_WRITE: return "Schreiben gescheitert";
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC: return "Sichern auf den Datentraeger (fsync) gescheitert";
    case SQLITE_IOERR_TRUNCATE: return "Kuerzen der Datei gescheitert";
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP: return "Anlegen des gemeinsamen Speichers (-shm) gescheitert";
    default: return "Ein-/Ausgabefehler";
  }
}

// With a live handle the code and message come from the connection, not from code. They describe
// its latest call, so this must run before another call on the handle replaces them.
Status ErrorOf(sqlite3* db, int code) {
  // Without a handle there is no message to read. Passing the generic text as the detail makes
  // SqliteErrorText print it once: code 14 gives "unable to open database file (14)".
  if (db == nullptr) {
    CountIfPassing(code);
    return Status::Error(SqliteErrorText(code, sqlite3_errstr(code & 0xff)));
  }
  const int extended = sqlite3_extended_errcode(db);
  CountIfPassing(extended);
  std::string text = SqliteErrorText(extended, sqlite3_errmsg(db));
  const bool full = DiskFull(db, extended);
  // Errors that are neither a full disk nor an I/O error end here, without the file's name.
  if (!full && (extended & 0xff) != SQLITE_IOERR) return Status::Error(std::move(text));
  // The disk or the file system failed: which file, and what the system said.
  const char* file = sqlite3_db_filename(db, "main");
  std::string named = file != nullptr && *file != '\0' ? file : "Speicher";
  if (full) return Status::Error(named + ": der Datentraeger ist voll (" + text + ")");
  named += ": ";
  named += FailedStep(extended);
  return Status::Error(named + " (" + text + ")");
}

}  // namespace

uint64_t PassingFailureCount() { return passing_failures.load(std::memory_order_relaxed); }

// A Db without a handle yields a null mutex, which SQLite's enter and leave ignore. The pointer is
// borrowed, so the connection must outlive the lock.
DbLock::DbLock(const Db& db) : mutex_(db.get() ? sqlite3_db_mutex(db.get()) : nullptr) {
  sqlite3_mutex_enter(mutex_);
}

DbLock::~DbLock() { sqlite3_mutex_leave(mutex_); }

Db& Db::operator=(Db&& other) noexcept {
  // Without this test a self-move would close the connection and lose the handle.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void Db::Close() {
  // With statements still open, sqlite3_close_v2 defers the real close until the last is
  // finalized, so a Stmt may be destroyed after its Db is closed.
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

Status Db::Error(int code) const { return ErrorOf(handle_, code); }

int64_t Db::Changes() const { return sqlite3_changes64(handle_); }

std::string Db::FileName() const {
  const char* file = handle_ ? sqlite3_db_filename(handle_, "main") : nullptr;
  return file ? std::string(file) : std::string();
}

Status Db::SetBusyTimeout(std::chrono::milliseconds wait) {
  return Exec("PRAGMA busy_timeout = " + std::to_string(wait.count()));
}

bool Db::IsReadOnly() const {
  // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so a plain
  // truth test would be wrong.
  return handle_ != nullptr && sqlite3_db_readonly(handle_, "main") == 1;
}

Status Db::Exec(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  std::string text(sql);
  DbLock lock(*this);
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(handle_, rc);
  return Status();
}

Result<Stmt> Db::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  DbLock lock(*this);
  // The length is passed, so sql needs no NUL. Only its first statement is compiled; with no tail
  // pointer asked for, later text is ignored without an error.
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Status error = ErrorOf(handle_, rc);
    sqlite3_finalize(stmt);
    return Fail(error);
  }
  // The statement keeps this Db's address, so the Db must not move or be destroyed while the
  // statement is still stepped or bound.
  return Stmt(this, stmt);
}

Result<Stmt> Db::Prepare(std::string_view sql, Params params) {
  auto stmt = Prepare(sql);
  if (!stmt) return stmt;
  Status st = stmt->BindAll(params);
  if (!st.ok()) return Fail(st);
  return stmt;
}

namespace {

// One name serves every depth, because RELEASE and ROLLBACK TO pick the most recent savepoint of
// that name. Nested transactions must therefore end innermost first.
constexpr std::string_view kSavepoint = "korvane_innen";

}  // namespace

Result<Transaction> Transaction::BeginWith(Db& db, std::string_view begin) {
  // Autocommit is off exactly while a transaction is open. The nested case drops begin, so
  // BeginImmediate then takes no write lock of its own.
  const bool nested = !sqlite3_get_autocommit(db.get());
  Status st = db.Exec(nested ? "SAVEPOINT " + std::string(kSavepoint) : std::string(begin));
  if (!st.ok()) return Fail(st);
  return Transaction(&db, nested);
}

Result<Transaction> Transaction::Begin(Db& db) { return BeginWith(db, "BEGIN"); }

Result<Transaction> Transaction::BeginImmediate(Db& db) { return BeginWith(db, "BEGIN IMMEDIATE"); }

Status Transaction::Commit() {
  if (db_ == nullptr) return Status::Error("keine offene Transaktion");
  Status st = db_->Exec(nested_ ? "RELEASE " + std::string(kSavepoint) : std::string("COMMIT"));
  if (!st.ok()) {
    // A COMMIT that fails, as with a busy store, can leave the transaction open. st already holds
    // its text, so the rollback's own calls cannot overwrite it.
    Rollback();
    return st;
  }
  // Clearing db_ turns the destructor's Rollback into a no-op and makes a second Commit fail.
  db_ = nullptr;
  return Status();
}

void Transaction::Rollback() {
  if (db_ == nullptr) return;
  if (nested_) {
    // ROLLBACK TO undoes the writes but keeps the savepoint on the stack; RELEASE then removes it.
    const std::string savepoint(kSavepoint);
    (void)db_->Exec("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
  } else if (!sqlite3_get_autocommit(db_->get())) {
    // A failed COMMIT may already have ended the transaction; only roll
    // back one that is still open.
    (void)db_->Exec("ROLLBACK");
  }
  db_ = nullptr;
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Status Stmt::BindResult(int code) {
  if (code == SQLITE_OK) return Status();
  return ErrorOf(db_->get(), code);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before returning. A view whose data pointer is null
// binds NULL, not an empty text.
Status Stmt::BindText(int index, std::string_view text) {
  return BindResult(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Stmt::BindTextView(int index, std::string_view text) {
  return BindResult(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

Status Stmt::BindBlob(int index, std::string_view bytes) {
  return BindResult(
      sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

Status Stmt::BindInt64(int index, int64_t value) {
  return BindResult(sqlite3_bind_int64(stmt_, index, value));
}

Status Stmt::BindDouble(int index, double value) {
  return BindResult(sqlite3_bind_double(stmt_, index, value));
}

Status Stmt::BindNull(int index) { return BindResult(sqlite3_bind_null(stmt_, index)); }

Status Stmt::Bind(int index, const Param& param) {
  switch (param.kind()) {
    case Param::Kind::kText: return BindText(index, param.text());
    case Param::Kind::kInteger: return BindInt64(index, param.integer());
    case Param::Kind::kNull: break;
  }
  return BindNull(index);
}

// Stops at the first failure. A param beyond the statement's last parameter fails with
// SQLITE_RANGE, while parameters given no value stay as they were, NULL on a new statement.
Status Stmt::BindAll(std::span<const Param> params) {
  int index = 1;
  for (const Param& param : params) {
    Status st = Bind(index++, param);
    if (!st.ok()) return st;
  }
  return Status();
}

Result<bool> Stmt::Step() {
  // Held across the step and the reading of its error, or another thread's call on the connection
  // could replace the message in between.
  DbLock lock(*db_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Fail(ErrorOf(db_->get(), rc));
}

// Rows that the statement does return are stepped over and dropped.
Status Stmt::Run() {
  for (;;) {
    auto row = Step();
    if (!row) return row.error();
    if (!*row) return Status();
  }
}

// sqlite3_reset repeats the error of the last step, which Step has already reported, so its result
// is not used.
void Stmt::Reset() { sqlite3_reset(stmt_); }

int Stmt::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string_view Stmt::ColumnName(int column) const { return sqlite3_column_name(stmt_, column); }

namespace {

ValueType TypeOf(int type) {
  switch (type) {
    case SQLITE_NULL: return ValueType::kNull;
    case SQLITE_INTEGER: return ValueType::kInteger;
    case SQLITE_FLOAT: return ValueType::kReal;
    case SQLITE_TEXT: return ValueType::kText;
    // SQLite has five storage classes, so what remains here is a BLOB.
    default: return ValueType::kBlob;
  }
}

// SQLite gives an empty text or BLOB as a null pointer, which must not
// reach memcpy even for no bytes.
std::string_view BytesOf(const void* data, int size) {
  if (data == nullptr) return std::string_view("", 0);
  return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

ValueType Stmt::ColumnType(int column) const { return TypeOf(sqlite3_column_type(stmt_, column)); }

std::string_view Stmt::ColumnText(int column) const {
  // Pointer before size, in a statement of its own, since C++ leaves the order of arguments open.
  // A number is converted to text here: the integer 42 gives "42" with size 2.
  const void* data = sqlite3_column_blob(stmt_, column);
  return BytesOf(data, sqlite3_column_bytes(stmt_, column));
}

int64_t Stmt::ColumnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Stmt::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

Value Stmt::ColumnValue(int column) const {
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  Value out;
  // The type is read first, as a getter may convert the value and make a later answer about its
  // type unreliable.
  out.type = TypeOf(sqlite3_value_type(value));
  switch (out.type) {
    case ValueType::kNull: break;
    case ValueType::kInteger: out.integer = sqlite3_value_int64(value); break;
    case ValueType::kReal: out.real = sqlite3_value_double(value); break;
    default: {
      // The pointer first, then the size: asking for the pointer may
      // convert the value, which changes its size.
      const void* data = sqlite3_value_blob(value);
      out.text = BytesOf(data, sqlite3_value_bytes(value));
    }
  }
  return out;
}

Value Stmt::ColumnNumericValue(int column) const {
  // Numeric affinity changes a value in place, which SQLite allows only on
  // a copy of its own.
  sqlite3_value* copy = sqlite3_value_dup(sqlite3_column_value(stmt_, column));
  // The copy is null when memory runs out; the value is then given without the numeric conversion.
  if (copy == nullptr) return ColumnValue(column);
  Value out;
  // The text "12" becomes the integer 12 and "1.5" the real 1.5, while "abc" keeps its class and
  // takes the default branch.
  switch (sqlite3_value_numeric_type(copy)) {
    case SQLITE_INTEGER:
      out.type = ValueType::kInteger;
      out.integer = sqlite3_value_int64(copy);
      break;
    case SQLITE_FLOAT:
      out.type = ValueType::kReal;
      out.real = sqlite3_value_double(copy);
      break;
    // Read from the row, not from the copy: out.text would otherwise point into memory that is
    // freed below.
    default: out = ColumnValue(column);
  }
  sqlite3_value_free(copy);
  return out;
}

std::string_view Stmt::ColumnDeclType(int column) const {
  const char* declared = sqlite3_column_decltype(stmt_, column);
  // A string_view must not be built from a null pointer, which SQLite gives for expressions.
  return declared != nullptr ? std::string_view(declared) : std::string_view();
}

Status Run(Db& db, std::string_view sql, Params params) {
  auto stmt = db.Prepare(sql, params);
  if (!stmt) return stmt.error();
  return stmt->Run();
}

Result<bool> HasTable(Db& db, std::string_view table) {
  // The comparison is case-sensitive, unlike SQLite's own table lookup: "Host" does not find a
  // table created as "host". Views are not found.
  auto stmt = db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", {table});
  if (!stmt) return Fail(stmt.error());
  return stmt->Step();
}

}  // namespace korvane::store
