// Replication as command words: "export" writes the store as one JSON dump,
// "import" merges a dump read from standard input, "sync <peer.db>" brings
// the store and a peer file to the same state, and "merge" is git's merge
// driver for dump files (replication/merge.h), which reads no configuration
// and opens no store. Each runs on one thread; Commands() is their table
// (cli/command.h).
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::replication {

// The dump of the store on c.out.
Status CmdExport(cli::Context& c);
// Merges the dump read from c.in, prints its warnings on c.err and the
// counts line on c.out.
Status CmdImport(cli::Context& c);
// c.args: <peer.db>
Status CmdSync(cli::Context& c);

// export, import, sync <peer.db>, merge <basis> <unsere> <ihre>; the
// completion offers file names for the files.
cli::CommandTable Commands();

}  // namespace korvane::replication
