// The journal's read-only views: the newest live operations as aligned
// columns, and one operation found by id prefix with its live line items.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// The newest live operations, at most limit of them.
Status ListVorgaenge(store::Db& db, OutStream& out, int limit);
// The live operation with the smallest id that begins with prefix (letter
// case of ASCII letters ignored), and its live line items.
Status ShowVorgang(store::Db& db, OutStream& out, std::string_view prefix);

}  // namespace korvane::journal
