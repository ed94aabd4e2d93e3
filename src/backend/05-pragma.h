// A connection setting changed for the length of one replication step and
// put back afterwards, so the caller's handle keeps its own settings.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite_db.h"

namespace korvane {

// Sets the integer PRAGMA `name` (a fixed word of ours, never user input)
// and restores its earlier value when destroyed. A setting that cannot be
// read or changed is left alone: these only make the work faster.
class ScopedPragma {
 public:
  ScopedPragma(Db& db, std::string_view name, int64_t value);
  ~ScopedPragma();
  ScopedPragma(const ScopedPragma&) = delete;
  ScopedPragma& operator=(const ScopedPragma&) = delete;

 private:
  Db& db_;
  std::string name_;
  std::optional<int64_t> previous_;
};

// Reads through a memory map of up to 1 GiB: a visit to a page then costs
// no copy, which matters when rows are read or checked in id order and so
// jump about the file.
inline constexpr int64_t kMappedBytes = int64_t{1} << 30;
// A page cache of 16 MiB (negative: KiB) keeps most pages a large import
// touches instead of spilling them to the log and reading them back. More
// buys little: freeing a larger cache page by page costs as much again.
inline constexpr int64_t kImportCacheKiB = -16384;

}  // namespace korvane
