// "korvane abgleich [<datei>]": the team cycle in one command, for a dump
// file kept in a git work tree (default: the configuration's
// "abgleichDatei").
//
//   1. Checks the tree: the file tracked, .gitattributes giving it
//      merge=korvane, no merge in progress, no uncommitted change to the
//      file; each is a refusal that changes nothing. Configures git's merge
//      driver in this clone when it is missing ("<korvane> merge %O %A %B
//      %P", the program by name when it is on the PATH, else by its path).
//   2. Takes the store's write lock and holds it to the end, through one
//      transaction on the one connection: no other command can write the
//      store between the first export and the last import.
//   3. Merges the store's rows (ours) with the file (theirs) as `merge`
//      does, with the version of the file that this store last exchanged as
//      the base (kept per clone and store under refs/korvane/abgleich/, a
//      ref that git does not push), and commits the result when the file
//      changes, naming who, from which machine and how many records.
//   4. Pulls (git's merge, which calls the driver), imports the file, and
//      pushes; a push refused because someone pushed meanwhile starts this
//      step again, a few times.
//   5. Prints what came in and what went out (counts, then the records by
//      name) on standard output; the notes and warnings of the merges and
//      imports on standard error.
//
// A real conflict stops in git's conflicted state with the steps that
// resolve it, the store as it was. Runs on the caller's thread; git runs as
// a child process.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::replication {

Status Abgleich(cli::Context& c);

}  // namespace korvane::replication
