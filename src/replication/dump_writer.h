// Export: every row of every catalogue table, soft-deleted ones included, as
// one JSON dump with members in name order and rows in id order. Runs on the
// caller's thread; reads one snapshot of the store.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// Writes the dump whole or not at all (base/staged_output.h): when a table
// cannot be read, nothing is written and the store's error is returned.
Status Export(store::Db& db, OutStream& out);

}  // namespace korvane::replication
