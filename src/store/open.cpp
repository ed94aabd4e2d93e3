// Open: the store's connection settings, applied in a fixed order.
#include "store/open.h"

#include <string>

namespace korvane::store {

Result<Db> Open(std::string_view path) {
  const std::string file(path);
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                    SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return Fail(db.Error(rc));
  sqlite3_extended_result_codes(handle, 1);
  // The busy timeout comes first: the switch to the write-ahead log reads
  // the file's header, and while another process is creating or switching
  // the same file that read would otherwise fail at once.
  for (const char* pragma :
       {"PRAGMA foreign_keys = ON", "PRAGMA busy_timeout = 5000", "PRAGMA journal_mode = WAL"}) {
    Status st = db.Exec(pragma);
    if (!st.ok()) return Fail(st);
  }
  return db;
}

Result<Db> OpenReadOnly(std::string_view path) {
  const std::string file(path);
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return Fail(db.Error(rc));
  sqlite3_extended_result_codes(handle, 1);
  Status st = db.Exec("PRAGMA busy_timeout = 5000");
  if (!st.ok()) return Fail(st);
  return db;
}

}  // namespace korvane::store
