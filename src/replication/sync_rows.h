// Which rows a sync carries each way. An import of a store's whole dump
// leaves every row that the target already holds in a copy as new or
// newer, so a sync need carry only the others: the rows that the target
// lacks, holds with an earlier change time, or holds with the same change
// time in another copy (which the tie rule settles). The ids and change
// times of both stores, table by table in id order, decide, and where the
// change times are equal a digest of every catalogue column. The import of
// those rows then counts, writes, warns and fails exactly as the import of
// the whole dump would. A table whose buckets both stores keep
// (replication/bucket_cache.h) is read only in the buckets written since
// the last sync on either side. Runs on the caller's thread; reads both
// stores, and writes nothing but their bucket caches.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "replication/catalogue.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// How a sync gathers its rows: the whole export each way, or the rows an
// import may write.
enum class Carry { kEverything, kDiffering };

// Per dump table (numbered as TableAt numbers them), the ids of the rows to
// carry, in id order. A table that a store holds only once it was needed
// counts as empty where it is missing.
using RowSelection = std::array<std::vector<std::string>, kDumpTableCount>;

struct SyncRows {
  RowSelection inward;   // rows of the peer for the local store
  RowSelection outward;  // rows of the local store for the peer
};

// Both directions' rows, from one look at both stores before either is
// written: the inward import writes only rows of `inward`, which leaves
// the local copies of `outward` as they were, so the outward export reads
// them after it. Nothing when the stores cannot be compared row by row: a
// catalogue table that either lacks, an id that is not a text, a change
// time that the import would refuse, a value that would come back from a
// dump as another one, a fault while reading. Then the sync carries
// everything, and the imports meet and report what they meet in whole
// dumps.
std::optional<SyncRows> SelectSyncRows(store::Db& local, store::Db& peer);

}  // namespace korvane::replication
