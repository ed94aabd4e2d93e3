// The replication command words over export, import, sync and merge, and
// their table.
#include "replication/replication.h"

#include <string>

#include "cli/listing_words.h"

#include "replication/abgleich.h"
#include "replication/aenderungen.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge.h"
#include "replication/merge_warnings.h"
#include "replication/sync.h"

namespace korvane::replication {

// Thin adapters between the command line and the replication functions: each handler takes the
// store, streams and arguments out of the context, calls the function that does the work and
// passes its status back. The constant table at the end binds the command words to these handlers
// and to others declared in the included headers.
Status CmdExport(cli::Context& c) { return Export(c.store(), c.out); }

// Reports only after Import has returned: a failure leaves both output streams untouched here, and
// a success with 3 new and 2 changed rows prints "import: +3 eingefuegt, ~2 aktualisiert".
Status CmdImport(cli::Context& c) {
  auto counts = Import(c.store(), c.in);
  if (!counts) return counts.error();
  // Warnings go to err, so that out carries nothing but the counts line.
  WriteWarnings(counts->warnings, c.err);
  // The merge is committed; a lost counts line changes nothing in the store.
  (void)c.out.Write("import: +" + std::to_string(counts->inserted) + " eingefuegt, ~" +
                    std::to_string(counts->updated) + " aktualisiert\n");
  return Status();
}

// args[0] is read without a check of its own; it relies on min_args = 1 in the sync entry below.
Status CmdSync(cli::Context& c) { return SyncFile(c.store(), c.args[0], c.out, c.err); }

namespace {

using cli::Command;
using cli::Needs;
using cli::Offer;
using cli::OfferFiles;

// Shared by sync, where the file is required, and abgleich, where it is optional.
constexpr Offer kPeerFile[] = {OfferFiles()};
// One offer for each of merge's three required files; the optional <pfad> gets none.
constexpr Offer kThreeFiles[] = {OfferFiles(), OfferFiles(), OfferFiles()};
constexpr std::string_view kAenderungenWords[] = {cli::kJsonWord, cli::kCsvWord};

constexpr Command kCommands[] = {
    {.word = "export",
     .description = "den Speicher als JSON-Dump auf stdout schreiben",
     .needs = Needs::kStoreToRead,
     .run = CmdExport},
    {.word = "import",
     .description = "einen JSON-Dump von stdin einmischen (der neuere Stand jeder Zeile gewinnt)",
     .run = CmdImport},
    {.word = "sync",
     .synopsis = "<peer.db>",
     .description = "den Speicher und eine Peer-Datei in beide Richtungen abgleichen",
     .min_args = 1,
     .run = CmdSync,
     .offers = kPeerFile},
    // git's merge driver runs inside any repository: a config.json there,
    // broken or not, is none of its business.
    {.word = "merge",
     .synopsis = "<basis> <unsere> <ihre> [<pfad>]",
     .description = "zwei Dump-Dateien zusammenfuehren, als Merge-Treiber fuer git",
     .min_args = 3,
     .needs = Needs::kNothing,
     .run = CmdMerge,
     .offers = kThreeFiles},
    {.word = "aenderungen",
     .synopsis = "[seit=<zeit>] [tabelle=<tabelle>] [FELD=MUSTER]...",
     .description = "jede seit einer Zeit geaenderte Zeile, stillgelegte mit (ohne seit=: 7 Tage)",
     .needs = Needs::kStoreToRead,
     .run = ListAenderungen,
     .anywhere = kAenderungenWords},
    {.word = "abgleich",
     .synopsis = "[<datei>]",
     .description = "den Speicher mit der Dump-Datei im git-Klon abgleichen: zusammenfuehren, "
                    "committen, pull, import, push",
     .run = Abgleich,
     .offers = kPeerFile},
};

}  // namespace

// The array has static storage duration, so a table that refers to it stays valid after the
// return.
cli::CommandTable Commands() { return kCommands; }

}  // namespace korvane::replication
