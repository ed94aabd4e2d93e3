// Import: a dump merged into the store with last-write-wins per row by
// geaendert_am, all tables in catalogue order inside one transaction.
// Runs on the caller's thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "base/status.h"
#include "replication/dump_reader.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

struct ImportCounts {
  int64_t inserted = 0;
  int64_t updated = 0;
  // Lines for standard error ("warnung: ..."), each about the merged result:
  // a row written with a change time more than a day past the store's
  // clock (one line per table), a live operation written (or with an item
  // written) that has status "erfolg" but no live item "ok", a retired
  // operation written (or with an item written) that has live items, a live
  // secret reference written (or whose host was written) whose host is
  // retired.
  std::vector<std::string> warnings;
};

// How a conflict message names the store's row and the dump's, and which
// comes first.
struct ImportLabels {
  std::string_view local = "hier";
  std::string_view incoming = "eingehend";
  bool incoming_first = false;
  // The file a git merge driver merges: when given, a conflict ends in the
  // steps that resolve it in git (replication/live_key.h).
  std::string_view git_file = {};
};

// Merges the first JSON value of `in` into the store: unknown rows are
// inserted, known ones replaced only by a later geaendert_am. The outcome
// does not depend on the order of rows within a table: a merge fails on a
// unique index of live rows only when its result would hold two live rows
// of one key, and then names both. A row whose geaendert_am is a text but
// no store time is refused, and so is a dump with two rows of one id in a
// table. Of a local and an incoming copy with the same change time the tie
// rule (replication/tie_rule.h) keeps one, the same on every copy. A
// malformed dump changes nothing and opens no transaction; any failure
// rolls back.
Result<ImportCounts> Import(store::Db& db, InStream& in, const ImportLabels& labels = {});

// The same with a dump already decoded (replication/dump_reader.h), which
// outlives the call.
Result<ImportCounts> ImportDump(store::Db& db, const Dump& dump, const ImportLabels& labels = {});

}  // namespace korvane::replication
