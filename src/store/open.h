// Opening a store file: serialized mode, read-write with creation, URI
// names, extended result codes, then foreign keys on, the write-ahead log
// and a busy timeout of 5000 ms. The handle may be shared between threads.
#pragma once
#include <string_view>

#include "store/sqlite_db.h"
#include "base/status.h"

namespace korvane::store {

// Opens the file at path (created when missing; its folder is not). On
// failure the connection is closed and SQLite's error returned unwrapped.
Result<Db> Open(std::string_view path);

}  // namespace korvane::store
