// The two-way sync with a peer file: each direction is one export into a
// memory buffer and one import from it.
#include "replication/sync.h"

#include <string>

#include "replication/dump_writer.h"
#include "replication/import.h"
#include "store/open.h"

namespace korvane::replication {

namespace {

// One direction: everything `from` holds, merged into `to`.
Result<ImportCounts> Transfer(store::Db& from, store::Db& to, StringOutStream& buffer) {
  buffer.clear();
  Status exported = Export(from, buffer);
  if (!exported.ok()) return Fail(exported);
  StringInStream in(buffer.text());
  return Import(to, in);
}

}  // namespace

Status SyncFile(store::Db& local, std::string_view peer_path, OutStream& out) {
  auto peer = store::Open(peer_path, store::Sharing::kOneThread);
  if (!peer) return peer.error().Wrap("peer " + std::string(peer_path) + " oeffnen");

  // One buffer serves both directions; the inward import commits before the
  // outward export reads the local store, so rows just brought in travel
  // back with equal change times and are left alone by the peer.
  StringOutStream buffer;
  auto inward = Transfer(*peer, local, buffer);
  if (!inward) return inward.error();
  auto outward = Transfer(local, *peer, buffer);
  if (!outward) return outward.error();

  std::string line = "Sync mit " + std::string(peer_path) + ":  herein +" +
                     std::to_string(inward->inserted) + "/~" + std::to_string(inward->updated) +
                     "  \u00b7  hinaus +" + std::to_string(outward->inserted) + "/~" +
                     std::to_string(outward->updated) + "\n";
  // Both files are merged already; a lost summary line changes neither.
  (void)out.Write(line);
  return Status();
}

}  // namespace korvane::replication
