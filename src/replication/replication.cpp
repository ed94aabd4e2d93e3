// The replication command words over export, import and sync, and their table.
#include "replication/replication.h"

#include <string>

#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge_warnings.h"
#include "replication/sync.h"

namespace korvane::replication {

// Binds the command words to the functions that do the work and hands their status back. Each
// table entry unpacks the context into the store, streams or words its command needs. Results go
// to out and warnings to err, so piping the output keeps the two apart.
Status CmdExport(store::Db& db, OutStream& out) { return Export(db, out); }

Status CmdImport(store::Db& db, InStream& in, OutStream& out, OutStream& err) {
  auto counts = Import(db, in);
  if (!counts) return counts.error();
  // Reached once the import has succeeded; a failed one returns above with neither warnings nor
  // counts printed.
  WriteWarnings(counts->warnings, err);
  // The merge is committed; a lost counts line changes nothing in the store.
  (void)out.Write("import: +" + std::to_string(counts->inserted) + " eingefuegt, ~" +
                  std::to_string(counts->updated) + " aktualisiert\n");
  return Status();
}

Status CmdSync(store::Db& db, Words words, OutStream& out, OutStream& err) {
  if (words.empty()) return Status::Error("usage: sync <peer.db>");
  return SyncFile(db, words[0], out, err);
}

namespace {

using store::CommandContext;

constexpr Offer kPeerFile[] = {OfferFiles()};

// Export alone declares read access; the other two write to the store and leave the fields they
// omit at their defaults.
constexpr store::Command kCommands[] = {
    {"export",
     "",
     [](CommandContext& c) { return CmdExport(c.db, c.out); },
     {},
     {},
     false,
     Access::kReads},
    {"import", "", [](CommandContext& c) { return CmdImport(c.db, c.in, c.out, c.err); }},
    {"sync",
     "<peer.db>",
     [](CommandContext& c) { return CmdSync(c.db, c.args, c.out, c.err); },
     {},
     kPeerFile},
};

}  // namespace

store::CommandTable Commands() { return kCommands; }

}  // namespace korvane::replication
