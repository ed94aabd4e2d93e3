// CreateOverviewIndex; see overview_index.h.
#include "store/overview_index.h"

#include "store/host_queries.h"

namespace korvane::store {

Status CreateOverviewIndex(Db& db) {
  // Looked up first, so that a command on a store that holds the index
  // takes no write lock for it.
  auto exists = db.Prepare(kHostOverviewIndexExists);
  if (!exists) return exists.error();
  auto found = exists->Step();
  if (!found) return found.error();
  if (*found) return Status();
  return db.Exec(kHostOverviewIndex);
}

}  // namespace korvane::store
