// The catalogue of replicated tables: which tables travel in a dump, with
// which columns, in which order. Table and column names reach SQL texts only
// from here. Constant data, thread-safe.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace korvane::replication {

// One replicated table and its replicated columns in select/bind order.
// Every column list begins with id and holds geaendert_am.
struct SyncTable {
  std::string_view name;
  std::span<const std::string_view> columns;
};

// The ten replicated tables, parents before children: an import works
// through them in this order because foreign keys are checked per statement.
extern const std::array<SyncTable, 10> kSyncTables;
// No catalogue table has more columns than this.
inline constexpr size_t kMaxSyncColumns = 16;

}  // namespace korvane::replication
