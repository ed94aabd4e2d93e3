// The replication command words over export, import and sync.
#include "replication/replication.h"

#include <string>

#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/sync.h"

namespace korvane::replication {

Status CmdExport(store::Db& db, OutStream& out) { return Export(db, out); }

Status CmdImport(store::Db& db, InStream& in, OutStream& out) {
  auto counts = Import(db, in);
  if (!counts) return counts.error();
  // The merge is committed; a lost counts line changes nothing in the store.
  (void)out.Write("import: +" + std::to_string(counts->inserted) + " eingefuegt, ~" +
                  std::to_string(counts->updated) + " aktualisiert\n");
  return Status();
}

Status CmdSync(store::Db& db, Words words, OutStream& out) {
  if (words.empty()) return Status::Error("usage: sync <peer.db>");
  return SyncFile(db, words[0], out);
}

}  // namespace korvane::replication
