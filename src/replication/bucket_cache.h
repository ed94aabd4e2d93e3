// What a store remembers of its rows for the next sync, so that a sync
// reads again only the rows written since: per catalogue table and bucket
// (the rows whose ids begin with the same two characters), the number of
// rows and the sum of their digests, as a sync computed them. Triggers on
// each table mark a row's bucket stale whenever anyone writes the row (a
// command, an import, the sqlite3 shell), so a bucket that is not stale
// still holds what its sum says. A table's cache counts only while its
// triggers and its mark of completeness are there; then a bucket the cache
// does not name holds no rows. The one write SQLite makes without a
// trigger is the removal of a row by the REPLACE conflict resolution (of
// an INSERT OR REPLACE that meets another row's unique key), which korvane
// never uses; a row removed so is not carried back by the next sync from a
// peer that still holds it, until a write to its bucket.
//
// The cache table and triggers live beside the schema scripts, as the side
// indexes do: made by the first sync that may write the store, never
// migrated, never in a dump. Single-threaded use of the handle.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "replication/catalogue.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// A bucket's rows as a whole: their number and the sums of both halves of
// their 128-bit digests (order does not matter, as sums wrap).
struct BucketSum {
  uint64_t rows = 0, a = 0, b = 0;
  bool operator==(const BucketSum&) const = default;
};

// A table's buckets by name; nothing for a bucket marked stale.
using Buckets = std::map<std::string, std::optional<BucketSum>, std::less<>>;

// The bucket of an id: its first two characters, as SQLite's substr(id, 1,
// 2) gives them for a text of valid UTF-8; empty for an id of fewer
// characters or of bytes that are not UTF-8, whose table is then never
// cached. The triggers compute the same in SQL.
std::string_view BucketOf(std::string_view id);

// The table's buckets as the store keeps them, or nothing when it keeps
// none that count (never synced, a trigger gone, an id that has no bucket).
// Errors are SQLite's.
Result<std::optional<Buckets>> ReadBuckets(store::Db& db, const SyncTable& table);

// Writes buckets into the store's cache of the table: all of them when
// whole (replacing what was kept, and marking the table complete, its
// triggers made first), else just these (a bucket of no rows removed).
// REQUIRES: inside a transaction that read the buckets' rows, so that no
// other write fell between reading and writing them. Errors are SQLite's.
Status WriteBuckets(store::Db& db, const SyncTable& table, const Buckets& buckets, bool whole);

// Drops the table's triggers and cached buckets, so that the next sync
// reads the table whole and keeps its buckets anew. For a write of many
// rows: while a trigger is there, SQLite keeps a statement journal for
// every statement that writes the table, which doubles the cost of each
// row written. Errors are SQLite's.
Status ForgetBuckets(store::Db& db, const SyncTable& table);

}  // namespace korvane::replication
