// Connection settings that the import sets for its own length (with
// store::ScopedPragma), measured on large stores.
#pragma once
#include <algorithm>
#include <cstdint>

namespace korvane::replication {

// Reads through a memory map of up to 1 GiB: a visit to a page then costs
// no copy, which matters when rows are read or checked in id order and so
// jump about the file.
inline constexpr int64_t kMappedBytes = int64_t{1} << 30;
// The page cache of an import (negative: KiB), for a dump whose rows take
// `held_bytes`. It must hold the pages the import touches again and again
// (the parents' id indexes that every foreign key is checked in, the ends
// of the trees it appends to), or they are spilled to the log and read back
// one call each: with 16 MiB an import of 1,000,000 rows made 708,000
// reads, with 32 MiB 293,000, with 66 MiB 98,000 (about what the checkpoint
// reads anyway), and took 11.3, 9.6 and 7.8 s. Those pages grow with the
// dump. A cache larger than needed costs too (240,000 rows took a tenth
// longer with 64 MiB than with 16), as it is filled and freed page by page.
inline constexpr int64_t ImportCacheKiB(uint64_t held_bytes) {
  constexpr uint64_t kMinKiB = 16 * 1024, kMaxKiB = 256 * 1024;
  return -static_cast<int64_t>(std::clamp<uint64_t>(held_bytes / 3 / 1024, kMinKiB, kMaxKiB));
}

// The checks after an import (replication/merge_warnings.h) look up the
// rows it wrote one by one, a search of an index each, when they are few
// or a small part of the table; otherwise they read the table whole, about
// as fast per row as kRowsPerLookup lookups.
inline constexpr size_t kAlwaysLookUp = 256;
inline constexpr int64_t kRowsPerLookup = 16;
inline constexpr bool LookUpWritten(size_t written, int64_t table_rows) {
  return written <= kAlwaysLookUp || static_cast<int64_t>(written) * kRowsPerLookup <= table_rows;
}

// An import of at least this many rows into an empty table drops the
// table's bucket cache (replication/bucket_cache.h) before it writes: with
// the cache's triggers, 240,000 rows into an empty store took 2.0 s instead
// of 1.0 s. Below it, the triggers cost a few milliseconds at most.
inline constexpr size_t kBulkRows = 1024;

}  // namespace korvane::replication
