// Replication as command words: "export" writes the store as one JSON dump,
// "import" merges a dump read from standard input, "sync <peer.db>" brings
// the store and a peer file to the same state. Each runs on one thread with
// the handle it is given; Commands() is their table (store/command.h).
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/command.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

Status CmdExport(store::Db& db, OutStream& out);
// Merges the dump, prints its warnings on err and the counts line on out.
Status CmdImport(store::Db& db, InStream& in, OutStream& out, OutStream& err);
// sync <peer.db>
Status CmdSync(store::Db& db, Words words, OutStream& out, OutStream& err);

// export, import, sync <peer.db>; the completion offers file names for the peer.
store::CommandTable Commands();

}  // namespace korvane::replication
