// Runs the korvane binary as a child with pipes, and opens stores with the
// plain SQLite API so tests see exactly what is on disk.
#include "support/cli.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane::test {

// Runs the program with its outputs captured, and reads or changes store files directly through
// SQLite. Each SQL helper opens its own connection and closes it before returning, so no lock
// outlasts a call. SqlValue and SqlText build on SqlQuery, and RowCount on SqlValue. SQL errors
// are recorded as test failures but do not stop the caller, which goes on with empty or partial
// results.
CliResult RunKorvane(const std::vector<std::string>& args, const RunOptions& options) {
  ChildProcess child({.args = args,
                      .cwd = options.cwd,
                      .program = options.program,
                      .env = options.env,
                      .stdin_pipe = true,
                      .capture_output = true,
                      .stdout_terminal = options.terminal});
  CliResult result;
  if (!child.started()) return result;
  // The outputs are read before the exit status is asked for: a child that fills a pipe nobody
  // reads would block and never end.
  auto [out, err] = child.Communicate(options.input);
  result.status = child.Wait();
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

namespace {

// Without SQLITE_OPEN_CREATE a missing file is an error, so a query cannot quietly create an empty
// store. The caller closes the returned handle.
sqlite3* OpenStore(const std::string& db_path, int extra_flags = 0) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | extra_flags, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << "open " << db_path << ": " << sqlite3_errmsg(db);
    // SQLite usually hands out a handle even when opening fails; it carries the message and must
    // still be closed.
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to 5 seconds for a lock held by another connection instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

}  // namespace

void SqlExec(const std::string& db_path, const std::string& sql) {
  sqlite3* db = OpenStore(db_path, SQLITE_OPEN_CREATE);
  if (db == nullptr) return;
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << (error ? error : "?") << "\n" << sql;
    sqlite3_free(error);
  }
  sqlite3_close(db);
}

std::vector<SqlRow> SqlQuery(const std::string& db_path, const std::string& sql) {
  std::vector<SqlRow> rows;
  sqlite3* db = OpenStore(db_path);
  if (db == nullptr) return rows;
  sqlite3_stmt* stmt = nullptr;
  // Compiles the first statement only; whatever follows it in sql is not run.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << sqlite3_errmsg(db) << "\n" << sql;
    sqlite3_close(db);
    return rows;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SqlRow row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      // The type is asked before sqlite3_column_text, which may convert the value. The byte count
      // is asked after it, so it measures the text and keeps embedded zero bytes.
      if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
        row.push_back(std::nullopt);
      } else {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row.push_back(std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
      }
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) ADD_FAILURE() << "SQL failed: " << sqlite3_errmsg(db) << "\n" << sql;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

std::optional<std::string> SqlValue(const std::string& db_path, const std::string& sql) {
  auto rows = SqlQuery(db_path, sql);
  // A single NULL also comes back as nullopt, but without failing the test.
  if (rows.size() != 1 || rows[0].size() != 1) {
    ADD_FAILURE() << "expected one value from: " << sql;
    return std::nullopt;
  }
  return rows[0][0];
}

std::string SqlText(const std::string& db_path, const std::string& sql) {
  std::string text;
  for (const SqlRow& row : SqlQuery(db_path, sql)) {
    for (const auto& value : row) text += (value ? *value : "NULL") + "|";
    text += "\n";
  }
  return text;
}

std::string RowCount(const std::string& db_path, const std::string& table) {
  return SqlValue(db_path, "SELECT count(*) FROM " + table).value_or("?");
}

std::string DumpText(const std::string& tables) {
  return "{\"version\": 1, \"tables\": {" + tables + "}}";
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty text, with no test failure.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace korvane::test
