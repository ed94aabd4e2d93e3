// The index that makes the web overview's rebuild of its host list cheap
// (store/host_queries.h, kHostOverviewIndex). Readers never create it: a
// server may not write the store, and a store it reads without the index is
// read as before, only slower. Runs on the caller's thread with the
// caller's handle.
#pragma once

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Creates the overview's index where it is missing; a store that holds it
// is only read. An error leaves the store as it was (the creation is one
// statement). REQUIRES: db may write and no transaction is open on it.
Status CreateOverviewIndex(Db& db);

}  // namespace korvane::store
