// The catalogue of replicated tables and the two-way sync with a peer file:
// each direction is one export into a memory buffer and one import from it.
#include "backend/05-sync.h"

#include <iterator>
#include <string>

#include "backend/01-db.h"

namespace korvane {

namespace {

constexpr std::string_view kStammdatenColumns[] = {"id",           "name",         "kommentar",
                                                   "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kHostColumns[] = {
    "id",        "name",        "arch",         "os",          "rolle",       "vpn_ip",
    "public_ip", "kommentar",   "erstellt_am",  "geaendert_am", "geloescht_am"};
constexpr std::string_view kDeployColumns[] = {"id",          "aktion",       "beschreibung",
                                               "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kArtikelColumns[] = {
    "id",          "dienst",      "version",   "art",         "hersteller_id", "lieferant_id",
    "lizenz_typ",  "gueltig_bis", "kommentar", "erstellt_am", "geaendert_am",  "geloescht_am"};
// daten, the stored contents, never leaves a store.
constexpr std::string_view kLagerColumns[] = {"id",      "artikel_id", "speicher_art",
                                              "verweis", "hash",       "groesse",
                                              "erfasst_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kVorgangColumns[] = {
    "id",     "typ",           "dienst",  "admin",       "von_artikel_id", "nach_artikel_id",
    "status", "verkaeufer_id", "host_id", "erstellt_am", "geaendert_am",   "geloescht_am"};
constexpr std::string_view kPositionColumns[] = {
    "id",     "vorgang_id", "reihenfolge", "art",       "artikel_id",   "inhalt",      "bedingung",
    "status", "ergebnis",   "hash",        "aktion_id", "geaendert_am", "geloescht_am"};
constexpr std::string_view kSecretColumns[] = {
    "id",         "host_id",   "dienst",      "name",         "zweck",       "speicher",
    "rotiert_am", "kommentar", "erstellt_am", "geaendert_am", "geloescht_am"};

static_assert(std::size(kHostColumns) <= kMaxSyncColumns &&
              std::size(kArtikelColumns) <= kMaxSyncColumns &&
              std::size(kVorgangColumns) <= kMaxSyncColumns &&
              std::size(kPositionColumns) <= kMaxSyncColumns &&
              std::size(kSecretColumns) <= kMaxSyncColumns);

}  // namespace

const std::array<SyncTable, 10> syncTables = {{
    {"hersteller", kStammdatenColumns},
    {"lieferant", kStammdatenColumns},
    {"verkaeufer", kStammdatenColumns},
    {"host", kHostColumns},
    {"deploy", kDeployColumns},
    {"artikel", kArtikelColumns},
    {"lager", kLagerColumns},
    {"vorgang", kVorgangColumns},
    {"vorgang_position", kPositionColumns},
    {"secret_ref", kSecretColumns},
}};

namespace {

// One direction: everything `from` holds, merged into `to`.
Result<ImportCounts> Transfer(Db& from, Db& to, StringOutStream& buffer) {
  buffer.clear();
  Status exported = Export(from, buffer);
  if (!exported.ok()) return Fail(exported);
  StringInStream in(buffer.text());
  return Import(to, in);
}

}  // namespace

Status SyncFile(Db& local, std::string_view peer_path, OutStream& out) {
  auto peer = Open(peer_path);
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

}  // namespace korvane
