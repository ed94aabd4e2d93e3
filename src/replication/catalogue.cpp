// The catalogue: each table's replicated columns, parents before children.
#include "replication/catalogue.h"

#include <algorithm>
#include <span>

#include "store/host_variables.h"

namespace korvane::replication {

namespace {

// Column lists and table entries that the dump reader, the comparison and the bucket cache share
// as constant data. Each entry pairs a table name with a view of one list, and the first three
// tables share this one. An entry's place across both arrays is its table number, which TableAt
// turns back into the entry. A column's place in its list is the index of its cell in a row, while
// the dump reader finds both tables and columns by exact name, so a renamed column is skipped in
// older dumps.
constexpr std::string_view kStammdatenColumns[] = {"id",          "name",         "kommentar",
                                                   "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kHostColumns[] = {
    "id",        "name",      "arch",        "os",           "rolle",       "vpn_ip",
    "public_ip", "kommentar", "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kDeployColumns[] = {"id",          "aktion",       "beschreibung",
                                               "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kArtikelColumns[] = {
    "id",         "dienst",      "version",   "art",         "hersteller_id", "lieferant_id",
    "lizenz_typ", "gueltig_bis", "kommentar", "erstellt_am", "geaendert_am",  "geloescht_am"};
// daten, the stored contents, never leaves a store.
constexpr std::string_view kLagerColumns[] = {"id",         "artikel_id",   "speicher_art",
                                              "verweis",    "hash",         "groesse",
                                              "erfasst_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kVorgangColumns[] = {
    "id",     "typ",           "dienst",  "admin",       "von_artikel_id", "nach_artikel_id",
    "status", "verkaeufer_id", "host_id", "erstellt_am", "geaendert_am",   "geloescht_am"};
// The longest list, with 13 of the 16 columns that kMaxSyncColumns allows.
constexpr std::string_view kPositionColumns[] = {
    "id",     "vorgang_id", "reihenfolge", "art",       "artikel_id",   "inhalt",      "bedingung",
    "status", "ergebnis",   "hash",        "aktion_id", "geaendert_am", "geloescht_am"};
constexpr std::string_view kSecretColumns[] = {
    "id",         "host_id",   "dienst",      "name",         "zweck",       "speicher",
    "rotiert_am", "kommentar", "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kHostVariableColumns[] = {
    "id", "host_id", "schluessel", "wert", "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kHostGroupColumns[] = {"id",          "host_id",      "gruppe",
                                                  "erstellt_am", "geaendert_am", "geloescht_am"};
constexpr std::string_view kGroupVariableColumns[] = {
    "id", "gruppe", "schluessel", "wert", "erstellt_am", "geaendert_am", "geloescht_am"};

// What catalogue.h promises of every column list: no more than
// kMaxSyncColumns, the id first, a change time and a deletion mark.
constexpr bool WellFormed(std::span<const std::string_view> columns) {
  // The size test alone lets an empty list through, but columns[0] would then lie outside the
  // span, which is no constant expression, so the assertion below still fails to compile.
  return columns.size() <= kMaxSyncColumns && columns[0] == kIdColumn &&
         std::ranges::find(columns, kChangedColumn) != columns.end() &&
         std::ranges::find(columns, kDeletedColumn) != columns.end();
}
// Lists are named here by hand: a new one goes unchecked until it is added.
static_assert(WellFormed(kStammdatenColumns) && WellFormed(kHostColumns) &&
              WellFormed(kDeployColumns) && WellFormed(kArtikelColumns) &&
              WellFormed(kLagerColumns) && WellFormed(kVorgangColumns) &&
              WellFormed(kPositionColumns) && WellFormed(kSecretColumns) &&
              WellFormed(kHostVariableColumns) && WellFormed(kHostGroupColumns) &&
              WellFormed(kGroupVariableColumns));

}  // namespace

// The array size must grow with the entries: one too few still compiles and leaves a last table
// with an empty name and no columns. vorgang carries verkaeufer_id and host_id, so it stands after
// both tables.
const std::array<SyncTable, 10> kSyncTables = {{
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

const std::array<SyncTable, 3> kNeededTables = {{
    {store::kHostVariableTable, kHostVariableColumns},
    {store::kHostGroupTable, kHostGroupColumns},
    {store::kGroupVariableTable, kGroupVariableColumns},
}};

// REQUIRES: t < kDumpTableCount, as nothing checks it. With ten tables in front, 9 gives
// secret_ref and 10 the first of kNeededTables.
const SyncTable& TableAt(size_t t) {
  return IsNeededTable(t) ? kNeededTables[t - kSyncTables.size()] : kSyncTables[t];
}

// Result column c is table.columns[c]. There is no WHERE, so retired rows come too unless the
// caller appends one. For deploy: "SELECT
// id,aktion,beschreibung,erstellt_am,geaendert_am,geloescht_am FROM deploy".
std::string SelectColumns(const SyncTable& table) {
  std::string sql = "SELECT ";
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (c > 0) sql += ',';
    sql += table.columns[c];
  }
  sql += " FROM ";
  sql += table.name;
  return sql;
}

}  // namespace korvane::replication
