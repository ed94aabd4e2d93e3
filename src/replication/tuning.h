// Connection settings that the import sets for its own length (with
// store::ScopedPragma), measured on large stores.
#pragma once
#include <cstdint>

namespace korvane::replication {

// Reads through a memory map of up to 1 GiB: a visit to a page then costs
// no copy, which matters when rows are read or checked in id order and so
// jump about the file.
inline constexpr int64_t kMappedBytes = int64_t{1} << 30;
// A page cache of 16 MiB (negative: KiB) keeps most pages a large import
// touches instead of spilling them to the log and reading them back. More
// buys little: freeing a larger cache page by page costs as much again.
inline constexpr int64_t kImportCacheKiB = -16384;

}  // namespace korvane::replication
