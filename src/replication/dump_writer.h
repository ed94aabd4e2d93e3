// Export: every row of every catalogue table, soft-deleted ones included, as
// one JSON dump with members in name order and rows in id order. Runs on the
// caller's thread; reads one snapshot of the store.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// Writes the dump whole or not at all (base/staged_output.h): when a table
// cannot be read, nothing is written and the store's error is returned.
Status Export(store::Db& db, OutStream& out);

// A dump in the same form that holds only the listed rows: ids[t] names,
// in id order, the rows of catalogue table t (kSyncTables) to write; a
// listed id the table no longer holds is left out. Whole or not at all, as
// Export, from one snapshot. For a caller that knows which rows matter
// (replication/sync_rows.h).
// The tables a store holds only once they were needed are named when it
// holds them, as by Export. REQUIRES: ids.size() == kDumpTableCount.
Status ExportRows(store::Db& db, std::span<const std::vector<std::string>> ids, OutStream& out);

}  // namespace korvane::replication
