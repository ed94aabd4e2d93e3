// The two-way sync with a peer file: each direction is one export into a
// memory buffer and one import from it.
#include "replication/sync.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/memory_out_stream.h"
#include "replication/catalogue.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge_warnings.h"
#include "store/migrate.h"
#include "store/open.h"

namespace korvane::replication {

namespace {

// One direction: everything `from` holds, merged into `to`.
Result<ImportCounts> Transfer(store::Db& from, store::Db& to, MemoryOutStream& buffer,
                              const ImportLabels& labels) {
  buffer.clear();
  Status exported = Export(from, buffer);
  if (!exported.ok()) return Fail(exported);
  StringInStream in(buffer.view());
  return Import(to, in, labels);
}

struct Summary {
  ImportCounts inward, outward;
};

// Both directions against an open peer. Conflicts name the local store's
// row first, each by the path of its file.
Result<Summary> SyncWith(store::Db& local, store::Db& peer, std::string_view peer_path) {
  const std::string local_path = local.FileName();
  // One buffer serves both directions; the inward import commits before the
  // outward export reads the local store, so rows just brought in travel
  // back with equal change times and are left alone by the peer.
  MemoryOutStream buffer;
  auto inward = Transfer(peer, local, buffer, {local_path, peer_path, false});
  if (!inward) return Fail(inward.error());
  auto outward = Transfer(local, peer, buffer, {peer_path, local_path, true});
  if (!outward) return Fail(outward.error());
  return Summary{std::move(*inward), std::move(*outward)};
}

// Opens the peer, giving a new (missing or empty) file the schema, and
// syncs with it. The peer's connection is closed on return.
Result<Summary> OpenAndSync(store::Db& local, std::string_view peer_path, bool fresh) {
  auto peer = store::Open(peer_path, store::Mode::kWrite);
  if (!peer) return Fail(peer.error().Wrap("peer " + std::string(peer_path) + " oeffnen"));
  if (fresh) {
    Status st = store::Migrate(*peer, store::SchemaFiles()).status;
    if (!st.ok()) return Fail(st.Wrap("peer " + std::string(peer_path)));
  }
  return SyncWith(local, *peer, peer_path);
}

bool HoldsSyncTable(const std::vector<std::string>& tables) {
  return std::ranges::any_of(kSyncTables, [&](const SyncTable& table) {
    return std::ranges::find(tables, table.name) != tables.end();
  });
}

// Each line once, in the order of first appearance: both directions report
// on the same merged rows.
void WriteSyncWarnings(const Summary& summary, OutStream& err) {
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> lines;
  for (const ImportCounts* counts : {&summary.inward, &summary.outward}) {
    for (const std::string& line : counts->warnings) {
      if (seen.insert(line).second) lines.push_back(line);
    }
  }
  WriteWarnings(lines, err);
}

}  // namespace

Status SyncFile(store::Db& local, std::string_view peer_path, OutStream& out, OutStream& err) {
  // The peer is looked at before it is opened for writing: opening switches
  // it to the write-ahead log, which would already change a file that is
  // not a store.
  auto found = store::ReadFileTables(peer_path);
  if (!found) return found.error().Wrap("peer " + std::string(peer_path) + " oeffnen");
  // What is not a regular file is left to the open, which reports it.
  const bool fresh = !found->exists || (found->regular && found->tables.empty());
  if (found->regular && !fresh && !HoldsSyncTable(found->tables)) {
    return Status::Error("peer " + std::string(peer_path) + ": kein korvane-Speicher");
  }
  auto synced = OpenAndSync(local, peer_path, fresh);
  if (!synced) {
    // A half-made new peer would look like a store on the next try.
    if (!found->exists) store::RemoveStoreFiles(peer_path);
    return synced.error();
  }
  WriteSyncWarnings(*synced, err);
  const ImportCounts& inward = synced->inward;
  const ImportCounts& outward = synced->outward;
  std::string line = "Sync mit " + std::string(peer_path) + ":  herein +" +
                     std::to_string(inward.inserted) + "/~" + std::to_string(inward.updated) +
                     "  \u00b7  hinaus +" + std::to_string(outward.inserted) + "/~" +
                     std::to_string(outward.updated) + "\n";
  // Both files are merged already; a lost summary line changes neither.
  (void)out.Write(line);
  return Status();
}

}  // namespace korvane::replication
