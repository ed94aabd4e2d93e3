// "korvane aenderungen": every row of the replicated tables changed since a
// moment (seit=YYYY-MM-DD or seit="YYYY-MM-DD HH:MM:SS", UTC; without it the
// last 7 days by the store's clock), retired rows included, newest first,
// each with its table, readable name, kind of change (neu, geaendert,
// stillgelegt) and change time; as the aligned text table or, with --json,
// as row objects; FELD=MUSTER filters on its columns (tabelle=host, say) as
// in every listing. Runs on the caller's thread with its handle; only reads.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::replication {

// A seit= word that is no such time: `seit "<text>" ungueltig (YYYY-MM-DD[
// HH:MM:SS])`, before the store is read.
Status ListAenderungen(cli::Context& c);

}  // namespace korvane::replication
