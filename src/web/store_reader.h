// One server thread's reader of the store: a read-only connection of its own
// and the bodies last made from it. A body is made again only when another
// connection has committed since ("PRAGMA data_version"), so every answer
// shows what the store holds at the moment of the request while an unchanged
// store costs no query. The store's path is watched: when it names another
// file (the store replaced, or restored from a backup), or the file read as
// immutable has changed (store/reading.h), the next request opens it anew;
// while it names no file, the open one is served. Used by one thread at a
// time; never writes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "store/reading.h"
#include "store/sqlite_db.h"
#include "web/reply.h"

namespace korvane::web {

// The bodies the overview serves.
enum class BodyKind { kHosts, kVorgaenge, kSecrets, kPage };

class StoreReader {
 public:
  // A reader of the store behind shared: a read-only connection of its own to
  // the same file, or shared itself for a store without a file (":memory:"),
  // which nothing else can change. REQUIRES: shared outlives the reader.
  static Result<std::unique_ptr<StoreReader>> Open(store::Db& shared);

  // The body as the store holds it now. A JSON body whose query fails gives
  // the query's error; a page whose query fails shows the rows read before.
  // Bodies that miss rows for a failure are never kept.
  Result<SharedText> Body(BodyKind kind);

  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

 private:
  StoreReader(store::Db own, store::Db* shared, std::string path);
  // Opens the file at path_ anew when it is another than the open one, or
  // has changed under an immutable reading.
  void FollowPath();
  Status Prepare();
  // The connection's data version; nullopt when it cannot be read.
  std::optional<int64_t> DataVersion();
  // Drops the kept bodies when the store changed since they were made;
  // false when that cannot be known, so nothing made now may be kept.
  bool KeepsUpToDate();

  store::Db own_;
  store::Db* db_;     // own_, or the shared handle
  std::string path_;  // of own_'s file; empty for the shared handle
  store::FileIdentity identity_;
  bool immutable_ = false;
  std::optional<store::Stmt> data_version_;
  int64_t version_ = -1;
  std::array<SharedText, 4> bodies_;
};

}  // namespace korvane::web
