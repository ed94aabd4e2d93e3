// Opening a store file: the one way the program makes a connection. The mode
// says what the connection is for; whether this process may write the file
// and its folder is decided here, once, and decides for the modes that read
// which kind of connection they get:
//
//   an ordinary connection: URI names, extended result codes, the busy
//     timeout; for kWrite, kShared and kRead read-write, the file created
//     when missing (its folder is not) and set up: foreign keys on, the
//     write-ahead log; for kLook read-write, but neither created nor set up;
//     for kReadOnly SQLite's read-only connection with the usual locks.
//   the read-only file connection, for a user who may read the store but
//     not write it (a service's user, say), which creates, changes and
//     leaves behind no file whether or not the folder is writable and the
//     write-ahead log files exist, and sees what the store's owner commits:
//     it joins the write-ahead log read-only when the owner's log files are
//     there, and else reads the file as it is, taking no lock (SQLite's
//     "immutable"), which the owner's next commit outdates: its reader
//     watches the file (store/file_identity.h) to open it anew. Its errors
//     name the path.
//
// A connection for one thread is opened without SQLite's connection mutex,
// which every call would otherwise take and give back; a shared one in
// serialized mode. Migrations are a step of their own (store/migrate.h).
// Errors of an ordinary connection are SQLite's, unwrapped; a failed
// opening leaves no connection open.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// How long a statement that meets another connection's lock waits before it
// fails with SQLite's busy error; every connection Open makes is set up so.
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};

enum class Mode {
  // For a command that changes the store: an ordinary connection, one thread.
  kWrite,
  // For a command that only reads: where this process may write the store,
  // as kWrite (so the store is created and can be migrated as by any other
  // command); elsewhere the read-only file connection. One thread.
  kRead,
  // As kRead, shared between threads: the web overview's connection, and
  // stores in memory that threads share.
  kShared,
  // A look at an existing file that must leave no trace (the shell
  // completion): neither created nor set up; where this process may write
  // the store, an ordinary read-write connection, so that closing the last
  // one folds and removes the write-ahead log as the owner's would;
  // elsewhere the read-only file connection. One thread.
  kLook,
  // A reader beside the connections that own an existing file, which never
  // changes it, not even by closing (the web overview's threads, which
  // watch the file's identity to know when to read it anew): SQLite's
  // read-only connection where this process may write the store, elsewhere
  // the read-only file connection. One thread.
  kReadOnly,
};

// Opens the store at path (relative to the working directory, a URI, or
// ":memory:") for mode. A path that CheckStorePath refuses, or for kWrite
// CheckMayWrite, is not opened: its error, after the path.
Result<Db> Open(std::string_view path, Mode mode);

// Whether path may name a store file, looked at without opening it: a
// regular file (or a link to one), or a missing one in a folder that exists.
// A device, a pipe, a socket or a folder is refused before anything could
// write to it, as is a missing folder; the error says which, without the
// path. ":memory:", the empty path (SQLite's temporary store) and URIs name
// no file of their own here and pass.
Status CheckStorePath(std::string_view path);

// Whether this process may write the store at path: the file, when it
// exists, and its folder, where the write-ahead log files are made. A
// writer that could not would fail at its first write and leave log files
// of its own behind, which the owner then could not write. The error says
// which is not writable, without the path; the paths CheckStorePath lets
// pass unlooked-at pass here too. Kept to kWrite by Open, and asked by a
// sync about its peer before either file is written.
Status CheckMayWrite(std::string_view path);

// The file at path read as it is, as the read-only file connection reads a
// store without its log (immutable, no lock): for a file that its path no
// longer names, reached through a descriptor held open ("/proc/self/fd/N").
// What the owner's log held and had not yet folded into the file is not
// seen. Errors name the path. One thread.
Result<Db> OpenAsItIs(std::string_view path);

// Whether this process may write the store at path and its folder, so that
// an ordinary connection works and leaves nothing behind once closed; also
// true for a missing file, a URI and ":memory:". Where it is false, the
// modes that read get the read-only file connection.
bool MayWrite(std::string_view path);

// Whether db reads its file as immutable (the read-only file connection
// without a write-ahead log).
bool IsImmutable(const Db& db);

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

}  // namespace korvane::store
