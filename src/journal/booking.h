// Booking one operation: its JSON document read, checked and completed, its
// host and seller resolved by name, then the operation and all its line
// items written in one transaction.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// Books the operation read from in and prints its confirmation line.
// Nothing is stored when any part fails. Once the document is read, each
// key that names no field gets a warning line on err, booked or not:
// "warnung: [position <n>: ]unbekannter Schluessel %q ignoriert", followed
// by " (meinten Sie %q?)" when a field is near it (NearKey).
Status AddVorgang(store::Db& db, InStream& in, OutStream& out, OutStream& err);

}  // namespace korvane::journal
