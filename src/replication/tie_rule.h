// Which of two copies of a row wins when both carry the same change time.
// Every copy of the store must pick the same winner whichever side runs the
// merge, or two copies changed in the same second would never converge;
// so the rule looks only at the two copies themselves:
//   1. a copy with the deletion mark beats one without;
//   2. otherwise the columns are compared in catalogue order, each value as
//      the JSON text the dump writes for it (replication/dump_value.h: a text
//      with its quotes and escapes, null, a number), and the first column
//      that differs decides: the greater bytes win. Each value is taken as
//      the store holds it, after its column's affinity (store/affinity.h):
//      a number that a dump gives for a TEXT column counts as its text.
// Pure functions, thread-safe.
#pragma once
#include <span>
#include <string>

#include "store/sqlite_db.h"

namespace korvane::replication {

// Whether the incoming copy beats the local one under the rule above.
// Identical copies: false (the local one stays). `scratch` is reused space.
// REQUIRES: local.size() == incoming.size(); deleted_column indexes both.
bool IncomingWinsTie(std::span<const store::Value> local, std::span<const store::Value> incoming,
                     size_t deleted_column, std::string& scratch);

}  // namespace korvane::replication
