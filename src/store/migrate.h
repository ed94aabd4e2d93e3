// Brings a store up to the schema the program holds: each schema script not
// yet named in _migrations runs whole, with its record, in one transaction.
// Single-threaded use of the handle while it runs.
#pragma once
#include <span>

#include "base/embedded.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// The schema scripts compiled into the program (store/schema/*.sql), each
// named "schema/<file>", in ascending name order.
std::span<const EmbeddedFile> SchemaFiles();

struct MigrateResult {
  int applied = 0;  // scripts applied by this call, also when it failed
  Status status;
};

// Runs the entries "schema/*.sql" of files in ascending name order.
MigrateResult Migrate(Db& db, std::span<const EmbeddedFile> files);

// How many of the entries "schema/*.sql" of files the store lacks (all of
// them without a _migrations table); only reads.
Result<int> PendingMigrations(Db& db, std::span<const EmbeddedFile> files);

// The store of a command brought up to the program's schema (SchemaFiles):
// Migrate where the connection may write, then the side indexes
// (store/side_indexes.h); where it may not (the read-only
// file connection of store/open.h) nothing can be applied, so a schema
// behind the program's fails, naming path and the way out: "korvane
// migrate" as a user who may write the file. Errors of that connection name
// path as its opening's do.
MigrateResult MigrateStore(Db& db, std::string_view path);

}  // namespace korvane::store
