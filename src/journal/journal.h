// The operations journal as the command word "vorgang": booking an operation
// read as JSON from standard input, listing the newest operations, showing
// one, changing its status or a line item's, and retiring it. Each command
// runs on one thread with the handle it is given.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// vorgang add | list | show <id> | status <id> <status>
//         | position <id> <nr> <status> | rm <id>
Status CmdVorgang(store::Db& db, Words words, InStream& in, OutStream& out);

}  // namespace korvane::journal
