// The side indexes, each made with IF NOT EXISTS: where it is there, the
// statement only reads the schema.
#include "store/side_indexes.h"

#include <string_view>

#include "store/faellig_queries.h"
#include "store/host_queries.h"
#include "store/software_queries.h"

namespace korvane::store {

namespace {

constexpr std::string_view kSideIndexes[] = {kSoftwareIndex, kLaufendIndex, kHostOverviewIndex};

}  // namespace

Status EnsureSideIndexes(Db& db) {
  for (std::string_view sql : kSideIndexes) {
    Status st = db.Exec(sql);
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane::store
