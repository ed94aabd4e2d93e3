// Import: a dump merged into the store with last-write-wins per row by
// geaendert_am, all tables in catalogue order inside one transaction.
// Runs on the caller's thread.
#pragma once
#include <cstdint>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

struct ImportCounts {
  int64_t inserted = 0;
  int64_t updated = 0;
};

// Merges the first JSON value of `in` into the store: unknown rows are
// inserted, known ones replaced only by a later geaendert_am. The outcome
// does not depend on the order of rows within a table: a merge fails on a
// unique index of live rows only when its result would hold two live rows
// of one key, and then names both. A row whose geaendert_am is a text but
// no store time is refused. A malformed dump changes nothing and opens no
// transaction; any failure rolls back.
Result<ImportCounts> Import(store::Db& db, InStream& in);

}  // namespace korvane::replication
