// The merge of two dump files as git runs a merge driver ("%O %A %B"): the
// rows of both merged under the import's rules in a store that lives in
// memory only, and written over the second file in the export's format.
// No configuration is read and no store file is opened or created. Runs on
// the caller's thread, but for the check of the base, which reads on a
// thread of its own meanwhile.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "cli/command.h"

namespace korvane::replication {

// Merges the dumps in the files ours and theirs: ours is imported into an
// empty store, then theirs, so every row is decided as `import` decides it
// (later change time, the tie rule, two live rows of one name refused), and
// the store's export replaces the contents of ours. base, the common
// ancestor, plays no part in these rules; it must be a dump or empty (as
// git gives it when there is none). An error is "<path>: <message>" for the
// file it concerns, a conflict named by theirs and naming each row by its
// side and that side's path ("unsere: <ours>", "ihre: <theirs>"), ours
// first; ours is unchanged then. The warnings of the
// import of theirs, about the rows it changed, go to err.
Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err);

// c.args: <basis> <unsere> <ihre>; the warnings go to c.err.
Status CmdMerge(cli::Context& c);

}  // namespace korvane::replication
