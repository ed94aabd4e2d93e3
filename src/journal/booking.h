// Booking one operation: its JSON document read, checked and completed, its
// host and seller resolved by name, then the operation and all its line
// items written in one transaction.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// Books the operation read from in and prints its confirmation line.
// Nothing is stored when any part fails.
Status AddVorgang(store::Db& db, InStream& in, OutStream& out);

}  // namespace korvane::journal
