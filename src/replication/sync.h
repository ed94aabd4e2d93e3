// The two-way sync of the local store with a peer file on this machine.
// Runs on the caller's thread; the peer's handle lives for the call.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// Peer rows into the local store, then local rows into the peer, then one
// summary line on out. The peer is opened (created when missing) without
// migrating it; each direction is one transaction in its target file.
Status SyncFile(store::Db& local, std::string_view peer_path, OutStream& out);

}  // namespace korvane::replication
