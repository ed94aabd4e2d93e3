// Brings a store up to the schema the program holds: each schema script not
// yet named in _migrations runs whole, with its record, in one transaction.
// Single-threaded use of the handle while it runs.
#pragma once
#include <span>

#include "embedded.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

struct MigrateResult {
  int applied = 0;  // scripts applied by this call, also when it failed
  Status status;
};

// Runs the entries "schema/*.sql" of files in ascending name order.
MigrateResult Migrate(Db& db, std::span<const EmbeddedFile> files);

}  // namespace korvane
