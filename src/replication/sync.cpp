// The two-way sync with a peer file: each direction is one export into a
// memory buffer and one import from it.
#include "replication/sync.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/memory_out_stream.h"
#include "base/quote.h"
#include "replication/catalogue.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge_warnings.h"
#include "replication/sync_rows.h"
#include "store/migrate.h"
#include "store/open.h"

namespace korvane::replication {

namespace {

// One direction: the rows of `from` that `rows` names, or with none
// everything it holds, merged into `to`.
Result<ImportCounts> Transfer(store::Db& from, store::Db& to, MemoryOutStream& buffer,
                              const ImportLabels& labels, const RowSelection* rows) {
  buffer.clear();
  Status exported = rows != nullptr ? ExportRows(from, *rows, buffer) : Export(from, buffer);
  if (!exported.ok()) return Fail(exported);
  StringInStream in(buffer.view());
  return Import(to, in, labels);
}

struct Summary {
  ImportCounts inward, outward;
};

// Both directions against an open peer. Conflicts name the local store's
// row first, each by the path of its file.
Result<Summary> SyncWith(store::Db& local, store::Db& peer, std::string_view peer_path,
                         Carry carry) {
  const std::string local_path = local.FileName();
  // One buffer serves both directions; the inward import commits before the
  // outward export reads the local store, so rows just brought in travel
  // back with equal change times and are left alone by the peer.
  // Where the stores can be compared row by row, each direction carries
  // only the rows its import may write (sync_rows.h), to the same end.
  std::optional<SyncRows> rows;
  if (carry == Carry::kDiffering) rows = SelectSyncRows(local, peer);
  MemoryOutStream buffer;
  auto inward =
      Transfer(peer, local, buffer, {local_path, peer_path, false}, rows ? &rows->inward : nullptr);
  if (!inward) return Fail(inward.error());
  auto outward =
      Transfer(local, peer, buffer, {peer_path, local_path, true}, rows ? &rows->outward : nullptr);
  if (!outward) return Fail(outward.error());
  return Summary{std::move(*inward), std::move(*outward)};
}

// Opens the peer, giving a new (missing or empty) file the schema, and
// syncs with it. The peer's connection is closed on return.
Result<Summary> OpenAndSync(store::Db& local, std::string_view peer_path, bool fresh, Carry carry) {
  auto peer = store::Open(peer_path, store::Mode::kWrite);
  if (!peer) return Fail(peer.error().Wrap("peer " + std::string(peer_path) + " oeffnen"));
  if (fresh) {
    Status st = store::Migrate(*peer, store::SchemaFiles()).status;
    if (!st.ok()) return Fail(st.Wrap("peer " + std::string(peer_path)));
  }
  return SyncWith(local, *peer, peer_path, carry);
}

// OpenAndSync, with memory that runs out as an error like the others, so
// that the clean-up below runs for it too (the peer's connection is closed
// by then).
Result<Summary> OpenAndSyncCatchingMemory(store::Db& local, std::string_view peer_path, bool fresh,
                                          Carry carry) {
  try {
    return OpenAndSync(local, peer_path, fresh, carry);
  } catch (const std::bad_alloc&) {
    return Fail("peer " + std::string(peer_path) + ": zu wenig Arbeitsspeicher");
  }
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

// A peer is a file of its own: neither SQLite's stores without a file (the
// empty name, ":memory:") nor a URI, whose options would pass the checks
// here, and a path that names a regular file or a missing one, which this
// user may write: the local store was opened for writing already, so both
// are known writable before either is written.
Status CheckPeerPath(std::string_view peer_path) {
  if (peer_path.empty() || peer_path == ":memory:" || peer_path.starts_with("file:")) {
    return Status::Error("peer " + Quote(peer_path) + ": kein Pfad einer Datei");
  }
  Status usable = store::CheckStorePath(peer_path);
  if (usable.ok()) usable = store::CheckMayWrite(peer_path);
  return usable.Wrap("peer " + std::string(peer_path));
}

}  // namespace

Status SyncFile(store::Db& local, std::string_view peer_path, OutStream& out, OutStream& err,
                Carry carry) {
  // The peer is looked at before it is opened for writing: opening switches
  // it to the write-ahead log, which would already change a file that is
  // not a store, and would write a header onto a device.
  if (Status named = CheckPeerPath(peer_path); !named.ok()) return named;
  auto found = store::ReadFileTables(peer_path);
  if (!found) return found.error().Wrap("peer " + std::string(peer_path) + " oeffnen");
  const bool fresh = !found->exists || found->tables.empty();
  if (!fresh && !HoldsSyncTable(found->tables)) {
    return Status::Error("peer " + std::string(peer_path) + ": kein korvane-Speicher");
  }
  auto synced = OpenAndSyncCatchingMemory(local, peer_path, fresh, carry);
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
