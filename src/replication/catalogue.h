// The catalogue of replicated tables: which tables travel in a dump, with
// which columns, in which order. Table and column names reach the SQL texts
// that replication/ builds only from here: the tables with their columns,
// and the three columns below that the export and the merge name
// themselves. The live keys (live_key.cpp) and the warnings
// (merge_warnings.cpp) name a few more tables and columns, but only to find
// them in these lists; the queries of store/ that they run as they are name
// their own, as every query of the store does. Constant data, thread-safe.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace korvane::replication {

// One replicated table and its replicated columns in select/bind order.
// Every column list begins with kIdColumn and holds kChangedColumn and
// kDeletedColumn.
struct SyncTable {
  std::string_view name;
  std::span<const std::string_view> columns;
};

// The ten replicated tables, parents before children: an import works
// through them in this order because foreign keys are checked per statement.
extern const std::array<SyncTable, 10> kSyncTables;
// The tables of host variables, memberships and group variables, which a
// store holds only once a command or an import needed them
// (store/host_variables.h): an export writes them only when the store has
// them, an import creates them when the dump names them. Their rows belong
// to hosts, so they come after kSyncTables.
extern const std::array<SyncTable, 3> kNeededTables;

// Every table a dump may hold: kSyncTables, then kNeededTables, numbered
// 0 to kDumpTableCount - 1 in that order (the order of an import).
inline constexpr size_t kDumpTableCount = kSyncTables.size() + kNeededTables.size();
const SyncTable& TableAt(size_t t);

// "SELECT <every catalogue column, in order> FROM <table>": the start of
// each statement that reads a table's rows whole.
std::string SelectColumns(const SyncTable& table);
// Whether the table numbered t is one of kNeededTables.
inline constexpr bool IsNeededTable(size_t t) { return t >= kSyncTables.size(); }

// No catalogue table has more columns than this.
inline constexpr size_t kMaxSyncColumns = 16;

// The row's id, its change time (by which a merge keeps the later copy)
// and its deletion mark (NULL for a live row).
inline constexpr std::string_view kIdColumn = "id";
inline constexpr std::string_view kChangedColumn = "geaendert_am";
inline constexpr std::string_view kDeletedColumn = "geloescht_am";

}  // namespace korvane::replication
