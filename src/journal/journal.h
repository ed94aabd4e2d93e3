// The operations journal as the command word "vorgang": booking an operation
// read as JSON from standard input, listing the newest operations and
// showing one. Each command runs on one thread with the handle it is given.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// vorgang add | list | show <id>
Status CmdVorgang(store::Db& db, Words words, InStream& in, OutStream& out);

}  // namespace korvane::journal
