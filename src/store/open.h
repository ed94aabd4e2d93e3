// Opening a store file: read-write with creation, URI names, extended
// result codes, then foreign keys on, the write-ahead log and a busy timeout
// of 5000 ms. A handle for threads to share is opened in serialized mode;
// one for a single thread without SQLite's connection mutex, which every
// call into SQLite would otherwise take and give back. Read-only
// connections of a single thread for readers beside it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Who uses a connection: threads that share it, or one thread at a time.
enum class Sharing { kThreads, kOneThread };

// Opens the file at path (created when missing; its folder is not). On
// failure the connection is closed and SQLite's error returned unwrapped.
Result<Db> Open(std::string_view path, Sharing sharing = Sharing::kThreads);

// Opens an existing store file read-only, for one thread at a time (no
// connection mutex), with extended result codes and the same busy timeout.
// For readers beside the connection that Open made, which has set the file
// up; SQLite's error, unwrapped, when it cannot be opened.
Result<Db> OpenReadOnly(std::string_view path);

// Opens a store file only if it exists: read-write, so that closing the last
// connection removes the write-ahead log files again, but never creating the
// file, and setting nothing up (no write-ahead log switch, no migrations).
// For lookups that must leave no trace, such as the shell completion's; one
// thread at a time. A missing file gives SQLite's error, unwrapped.
Result<Db> OpenExisting(std::string_view path);

// What a file holds, looked at without changing it: whether it exists, is
// a regular file, and the names of its tables (none for an empty file). A
// regular file that is no database gives SQLite's error, unwrapped; what is
// not a regular file is not opened.
struct FileTables {
  bool exists = false;
  bool regular = false;
  std::vector<std::string> tables;
};
Result<FileTables> ReadFileTables(std::string_view path);

// Removes a store file and its write-ahead log files; what is missing is
// skipped. REQUIRES: no connection to the file is open.
void RemoveStoreFiles(std::string_view path);

// Sets SQLite up for this program before its first connection: no memory
// statistics, which nothing reads and which would take a process-wide
// mutex on every allocation. Every opening of a connection calls it first;
// later calls do nothing. Thread-safe.
void ConfigureSqlite();

}  // namespace korvane::store
