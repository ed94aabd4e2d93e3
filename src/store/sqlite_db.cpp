// The SQLite wrapper: statements, transactions and the store's error text.
// Error texts are read under the connection's mutex so threads sharing one
// serialized connection each see the message of their own failure.
#include "store/sqlite_db.h"

namespace korvane::store {

std::string SqliteErrorText(int extended_code, std::string_view detail) {
  std::string generic = sqlite3_errstr(extended_code & 0xff);
  std::string text = generic;
  if (detail != generic) {
    text += ": ";
    text += detail;
  }
  text += " (" + std::to_string(extended_code) + ")";
  if (extended_code == SQLITE_BUSY) text += " (SQLITE_BUSY)";
  return text;
}

namespace {

Status ErrorOf(sqlite3* db, int code) {
  if (db == nullptr) return Status::Error(SqliteErrorText(code, sqlite3_errstr(code & 0xff)));
  return Status::Error(SqliteErrorText(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
}

}  // namespace

Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void Db::Close() {
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

Status Db::Error(int code) const { return ErrorOf(handle_, code); }

Status Db::Exec(std::string_view sql) {
  std::string text(sql);
  DbLock lock(handle_);
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(handle_, rc);
  return Status();
}

Result<Stmt> Db::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  DbLock lock(handle_);
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Status error = ErrorOf(handle_, rc);
    sqlite3_finalize(stmt);
    return Fail(error);
  }
  return Stmt(this, stmt);
}

Result<Transaction> Transaction::Begin(Db& db) {
  Status st = db.Exec("BEGIN");
  if (!st.ok()) return Fail(st);
  return Transaction(&db);
}

Result<Transaction> Transaction::BeginImmediate(Db& db) {
  Status st = db.Exec("BEGIN IMMEDIATE");
  if (!st.ok()) return Fail(st);
  return Transaction(&db);
}

Status Transaction::Commit() {
  if (db_ == nullptr) return Status::Error("keine offene Transaktion");
  Status st = db_->Exec("COMMIT");
  if (!st.ok()) {
    Rollback();
    return st;
  }
  db_ = nullptr;
  return Status();
}

void Transaction::Rollback() {
  if (db_ == nullptr) return;
  // A failed COMMIT may already have ended the transaction; only roll back
  // one that is still open.
  if (!sqlite3_get_autocommit(db_->get())) (void)db_->Exec("ROLLBACK");
  db_ = nullptr;
}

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

Status Stmt::BindText(int index, std::string_view text) {
  return BindResult(sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Stmt::BindOptionalText(int index, std::optional<std::string_view> text) {
  return text ? BindText(index, *text) : BindNull(index);
}

Status Stmt::BindInt64(int index, int64_t value) {
  return BindResult(sqlite3_bind_int64(stmt_, index, value));
}

Status Stmt::BindDouble(int index, double value) {
  return BindResult(sqlite3_bind_double(stmt_, index, value));
}

Status Stmt::BindNull(int index) { return BindResult(sqlite3_bind_null(stmt_, index)); }

Result<bool> Stmt::Step() {
  DbLock lock(db_->get());
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Fail(ErrorOf(db_->get(), rc));
}

Status Stmt::Run() {
  for (;;) {
    auto row = Step();
    if (!row) return row.error();
    if (!*row) return Status();
  }
}

void Stmt::Reset() { sqlite3_reset(stmt_); }

void Stmt::ClearBindings() { sqlite3_clear_bindings(stmt_); }

std::string_view Stmt::ColumnText(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr) return std::string_view();
  return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

Status RunWithTexts(Db& db, std::string_view sql,
                    std::initializer_list<std::optional<std::string_view>> texts) {
  auto stmt = db.Prepare(sql);
  if (!stmt) return stmt.error();
  int index = 1;
  for (const auto& text : texts) {
    Status st = stmt->BindOptionalText(index++, text);
    if (!st.ok()) return st;
  }
  return stmt->Run();
}

}  // namespace korvane::store
