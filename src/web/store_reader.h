// One server thread's reader of the store and the bodies last made from it,
// one per route (web/routes.h). A store file is watched by its identity
// (store/file_identity.h: the file's device, inode, size and modification time,
// and the size and modification time of its write-ahead log), which every
// commit and every replacement of the file changes: while it stays the same,
// the kept bodies are served and no query runs; once it changes, they are
// made anew from the file the path names now. So every answer shows what the
// store holds at the moment of the request, a store replaced (or restored
// from a backup) is followed at the next request, and while the path names
// no file the kept bodies are served, and the others made from the file it
// named last, which the reader holds open. The connection is read-only: a server
// that may write the store reads it as its other readers do, one that may
// not through a connection that leaves no file behind (store/open.h). One
// that has joined the write-ahead log is closed after each body, so that the
// reader never keeps the owner from removing the log or the log from
// outliving its file. A store without a file (":memory:") is read through
// the shared handle, kept per data version. The readers of one server may
// share their bodies of a file (web/body_cache.h): a body that another
// reader has made of the file as it is now is taken from there, and one
// that another is making is waited for. Used by one thread at a time;
// never writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/file_identity.h"
#include "store/sqlite_db.h"
#include "web/body_cache.h"
#include "web/reply.h"

namespace korvane::web {

class StoreReader {
 public:
  // A reader of the store behind shared: of the file it has, or of shared
  // itself for a store without a file, which nothing else can change.
  // Bodies of the file are shared through `bodies` when it is given.
  // REQUIRES: shared outlives the reader when it has no file; bodies
  // outlives the reader.
  static Result<std::unique_ptr<StoreReader>> Open(store::Db& shared, BodyCache* bodies = nullptr);

  // The body of the route at that place in Routes() as the store holds it
  // now. A JSON body whose query fails gives the query's error; a page whose
  // query fails shows the rows read before. Bodies that miss rows for a
  // failure are never kept.
  // REQUIRES: route < Routes().size().
  Result<SharedText> Body(size_t route) { return Body(route, kRetries); }

  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;
  ~StoreReader();

 private:
  // How often a body is read again from the file as it is then: when the
  // file changed while it was read as immutable, or the reading failed
  // (the owner's log went while it was joined). A busy owner can outdate a
  // few readings in a row; each retry waits a millisecond longer.
  static constexpr int kRetries = 20;

  StoreReader(store::Db* shared, std::string path);
  Result<SharedText> Body(size_t route, int retries_left);
  // The identity of the file at the path, or while the path names none of
  // the held one.
  store::FileIdentity Current() const;
  // Whether the file or its log changed since identity_ was taken, or a
  // failure of a passing kind came meanwhile.
  bool Outdated() const;
  // Body() once more, from a new connection to the file as it is now.
  Result<SharedText> Again(size_t route, int retries_left);
  // Drops the kept bodies when the store changed since they were made;
  // false when that cannot be known, so nothing made now may be kept.
  bool KeepsUpToDate();
  // The shared handle's data version; nullopt when it cannot be read.
  std::optional<int64_t> DataVersion();
  void DropBodies();
  // Holds the file of that identity open in held_, unless it is held.
  void Hold(const store::FileIdentity& identity);
  // The connection to the held file, for when the path names none.
  Result<store::Db> OpenHeld();

  BodyCache* shared_bodies_ = nullptr;
  store::Db* shared_;  // for a store without a file
  std::string path_;   // of the store file; empty for the shared handle
  store::Db own_;      // the file's; kept between bodies only when immutable
  // The file last seen at the path, held open so that it can still be read
  // while the path names no file (between the removal of a store and its
  // restore, say); -1 before one was seen. Closed when another file takes
  // its place.
  int held_ = -1;
  uint64_t failures_before_ = 0;  // store::PassingFailureCount() as a body began
  store::FileIdentity held_identity_;
  store::FileIdentity identity_;
  std::optional<store::Stmt> data_version_;
  int64_t version_ = -1;
  std::vector<SharedText> bodies_;  // per route, by its place in Routes()
};

}  // namespace korvane::web
