// The read-only web overview: "serve" answers HTTP on the routes of
// web/routes.h, the overview page at "/" and a JSON endpoint per list,
// reading the store and never writing it.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::web {

// Prepares the page template, writes the start-up line to out, then answers
// HTTP on address ("host:port"; an empty host means every interface, an
// empty address port 80) until accepting fails. Returns the failure that
// ends it: of the template (before the line is written), of the address, of
// listening, of opening a reader or of accepting. A small pool of threads
// serves; each reads the file behind db through a read-only connection of
// its own (db itself, shared, for a store without a file; db is closed when
// it has a file). Never writes to the store.
// REQUIRES: db is open and migrated, and outlives the call.
Status Serve(store::Db& db, std::string_view address, OutStream& out);

}  // namespace korvane::web
