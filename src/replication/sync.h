// The two-way sync of the local store with a peer file on this machine.
// Runs on the caller's thread; the peer's handle lives for the call.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "replication/sync_rows.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// Peer rows into the local store, then local rows into the peer, then the
// import's warnings on err (each line once) and one summary line on out.
// Each direction is one transaction in its target file. A peer with the
// store's tables is used as it is, never migrated; a missing or empty file
// gets the schema first, and is removed again when the sync fails after
// creating it. A file that holds tables but none of the store's is refused
// before anything is written ("peer <path>: kein korvane-Speicher").
// Each direction carries only the rows its import may write (sync_rows.h);
// Carry::kEverything carries the whole export each way, to the same end.
Status SyncFile(store::Db& local, std::string_view peer_path, OutStream& out, OutStream& err,
                Carry carry = Carry::kDiffering);

}  // namespace korvane::replication
