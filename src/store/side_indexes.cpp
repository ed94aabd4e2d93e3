// The side indexes, each made with IF NOT EXISTS: where it is there, the
// statement only reads the schema.
#include "store/side_indexes.h"

#include <string_view>

#include "store/faellig_queries.h"
#include "store/host_queries.h"
#include "store/software_queries.h"

namespace korvane::store {

namespace {

// Each index with the table it is made on: a store that lacks the table
// (a damaged one) gets none, so that the command reading it names the
// missing table in its own error.
struct SideIndex {
  std::string_view table;
  std::string_view sql;
};

constexpr SideIndex kSideIndexes[] = {
    {"vorgang", kSoftwareIndex},
    {"vorgang", kLaufendIndex},
    {"host", kHostOverviewIndex},
};

}  // namespace

Status EnsureSideIndexes(Db& db) {
  for (const SideIndex& index : kSideIndexes) {
    auto has_table = HasTable(db, index.table);
    if (!has_table) return has_table.error();
    if (!*has_table) continue;
    Status st = db.Exec(index.sql);
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane::store
