// Replication: the catalogue of replicated tables, the JSON dump (export),
// its last-write-wins merge (import) and the two-way sync with a peer file.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// One replicated table and its replicated columns in select/bind order.
// Every column list begins with id and holds geaendert_am.
struct SyncTable {
  std::string_view name;
  std::span<const std::string_view> columns;
};

// The ten replicated tables, parents before children: an import works
// through them in this order because foreign keys are checked per statement.
// Table and column names reach SQL texts only from here.
extern const std::array<SyncTable, 10> syncTables;
// No catalogue table has more columns than this.
inline constexpr size_t kMaxSyncColumns = 16;

// Writes every row of every catalogue table, soft-deleted ones included, as
// one JSON dump in a single write. When a table cannot be read, nothing is
// written and the store's error is returned.
Status Export(Db& db, OutStream& out);

struct ImportCounts {
  int64_t inserted = 0;
  int64_t updated = 0;
};

// Merges the first JSON value of `in` into the store in one transaction:
// unknown rows are inserted, known ones replaced only by a later
// geaendert_am. A malformed dump changes nothing and opens no transaction.
Result<ImportCounts> Import(Db& db, InStream& in);

// Peer rows into the local store, then local rows into the peer, then one
// summary line on out. The peer is opened without migrating it.
Status SyncFile(Db& local, std::string_view peer_path, OutStream& out);

}  // namespace korvane
