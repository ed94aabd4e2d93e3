// A connection setting changed for the length of one step (an export, an
// import) and put back afterwards, so the caller's handle keeps its own
// settings. Used on the thread that uses the handle.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/sqlite_db.h"

namespace korvane::store {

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

}  // namespace korvane::store
