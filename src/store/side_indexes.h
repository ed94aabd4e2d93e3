// Indexes korvane keeps beside the schema scripts: made by every connection
// that may write the store, once its migrations have run, so that reading
// commands (also those of a user who may not write, who never makes one)
// find them. Being outside the scripts, they change neither the recorded
// migrations nor the dump, which holds tables only. A reader whose store
// lacks one reads the same rows without it, only slower. Single-threaded
// use of the handle.
#pragma once
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Makes each side index the store lacks. REQUIRES: a connection that may
// write, to a store at the program's schema. Errors are SQLite's.
Status EnsureSideIndexes(Db& db);

}  // namespace korvane::store
