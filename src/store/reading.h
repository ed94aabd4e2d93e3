// Opening a store for commands that only read it, so that they work for a
// user who may read the store but not change it (a service's user, say):
// such a reader creates, changes and leaves behind no file, whether or not
// the store's folder is writable and whether or not its write-ahead log
// files exist, and it sees what the store's owner commits. Every command
// that declares itself a reader opens its store through OpenForReading.
// Connections for one thread at a time.
#pragma once
#include <string_view>

#include "base/status.h"
#include "store/open.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Whether this process may write the store at path and its folder, so that
// opening it the ordinary way (Open) works and leaves nothing behind once
// closed; also true for a missing file, a URI and ":memory:" (nothing to
// spare there).
bool MayWrite(std::string_view path);

// The store for a command that only reads: when MayWrite, the ordinary
// Open (with `sharing`) and its migrations, as for any command; else a
// read-only connection for one thread at a time
// (OpenReadOnlyFile) to a store whose schema must be up to date. Errors of
// the second kind name the path; a schema behind the program's says to run
// "korvane migrate" as a user who may write the store.
Result<Db> OpenForReading(std::string_view path, Sharing sharing = Sharing::kThreads);

// A read-only connection to the existing store file at path that creates no
// file: it joins the write-ahead log when its files exist (using the shared
// memory file read-only), and else reads the file as it is, taking no lock
// (SQLite's "immutable"), which the owner's next commit outdates: the
// caller watches the file (FileIdentity) to open it anew. SQLite's error,
// unwrapped, when it cannot be opened.
Result<Db> OpenReadOnlyFile(std::string_view path);

// What tells a store file and its write-ahead log from another or a changed
// one: every commit changes the file or its log, and replacing the store
// changes the file's device or inode.
struct FileIdentity {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtime_ns = 0;
  bool has_wal = false;  // "<path>-wal" exists
  long long wal_size = 0;
  long long wal_mtime_ns = 0;

  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentifyFile(std::string_view path);

// Whether db reads its file as immutable (opened by OpenReadOnlyFile without
// a write-ahead log).
bool IsImmutable(const Db& db);

}  // namespace korvane::store
