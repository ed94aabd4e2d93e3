// The SQL that reads the vorgang and vorgang_position tables: the listing's
// records, one operation and its items (with the articles and actions they
// name), a host's latest operations, the
// overview's rows, the short ids the completion offers, the operations an id
// prefix matches, the success gate's count and an item by its number. Every
// reader of operations takes its text from here. Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// The newest live operations, at most ?1: id, type, service, status, host
// name ("-" for none) and the creation time to the minute (the listing
// without filters).
inline constexpr std::string_view kVorgangListing =
    "SELECT v.id, v.typ, v.dienst, v.status, COALESCE(h.name,'-'),\n"
    "\t\tsubstr(v.erstellt_am,1,16)\n"
    "\t\tFROM vorgang v LEFT JOIN host h ON h.id = v.host_id\n"
    "\t\tWHERE v.geloescht_am IS NULL\n"
    "\t\tORDER BY v.erstellt_am DESC, v.id DESC LIMIT ?";

// The live operations, newest first, every column but the deletion mark,
// and the names of the host and the seller beside their ids (the listing's
// JSON form, and its text form with filters). ?1 and ?2: the first and last day (YYYY-MM-DD) of
// erstellt_am, NULL for no bound; at most ?3 rows (-1: all).
#define KORVANE_VORGANG_RECORD_SELECT                                                       \
  "SELECT v.id, v.typ, v.dienst, v.admin, v.von_artikel_id, v.nach_artikel_id, v.status,\n" \
  "\t\tv.verkaeufer_id, k.name AS verkaeufer, v.host_id, h.name AS host, v.erstellt_am,\n"  \
  "\t\tv.geaendert_am"
#define KORVANE_VORGANG_RECORD_FROM                         \
  "\tFROM vorgang v LEFT JOIN host h ON h.id = v.host_id\n" \
  "\tLEFT JOIN verkaeufer k ON k.id = v.verkaeufer_id\n"
#define KORVANE_VORGANG_RECORD_COLUMNS \
  KORVANE_VORGANG_RECORD_SELECT "\n" KORVANE_VORGANG_RECORD_FROM
inline constexpr std::string_view kVorgangRecords = KORVANE_VORGANG_RECORD_COLUMNS
    "\tWHERE v.geloescht_am IS NULL\n"
    "\t\tAND (?1 IS NULL OR substr(v.erstellt_am,1,10) >= ?1)\n"
    "\t\tAND (?2 IS NULL OR substr(v.erstellt_am,1,10) <= ?2)\n"
    "\tORDER BY v.erstellt_am DESC, v.id DESC LIMIT ?3";

// Every operation, retired ones too, newest first, with the columns of
// kVorgangRecords and the deletion mark; the parameters of kVorgangRecords
// (the listing with --stillgelegte).
inline constexpr std::string_view kVorgangRecordsWithRetired =
    KORVANE_VORGANG_RECORD_SELECT ", v.geloescht_am\n" KORVANE_VORGANG_RECORD_FROM
                                  "\tWHERE (?1 IS NULL OR substr(v.erstellt_am,1,10) >= ?1)\n"
                                  "\t\tAND (?2 IS NULL OR substr(v.erstellt_am,1,10) <= ?2)\n"
                                  "\tORDER BY v.erstellt_am DESC, v.id DESC LIMIT ?3";

// The 5 latest live operations of the host ?1 with the columns of
// kVorgangRecords (the operations kVorgaengeOfHost lists).
inline constexpr std::string_view kVorgangRecordsOfHost = KORVANE_VORGANG_RECORD_COLUMNS
    "\tWHERE v.host_id = ? AND v.geloescht_am IS NULL\n"
    "\tORDER BY v.erstellt_am DESC, v.id DESC LIMIT 5";

// The operation ?1 with the columns of kVorgangRecords.
inline constexpr std::string_view kVorgangRecordById =
    KORVANE_VORGANG_RECORD_COLUMNS "\tWHERE v.id = ?";

// The operation ?1 with the columns of kVorgangRecords and its articles
// before and after as "<dienst> <version>" (for an operation that names
// one, see kVorgangNamesArtikel).
inline constexpr std::string_view kVorgangRecordWithArtikelById =
    "SELECT r.*, von.dienst || ' ' || von.version AS von_artikel,\n"
    "\t\tnach.dienst || ' ' || nach.version AS nach_artikel\n"
    "\tFROM (" KORVANE_VORGANG_RECORD_COLUMNS
    "\tWHERE v.id = ?) r\n"
    "\tLEFT JOIN artikel von ON von.id = r.von_artikel_id\n"
    "\tLEFT JOIN artikel nach ON nach.id = r.nach_artikel_id";
#undef KORVANE_VORGANG_RECORD_COLUMNS
#undef KORVANE_VORGANG_RECORD_FROM
#undef KORVANE_VORGANG_RECORD_SELECT

// The live items of the operation ?1 in order, every column but the
// deletion mark.
#define KORVANE_POSITION_RECORDS                                                                \
  "SELECT id, vorgang_id, reihenfolge, art, artikel_id, inhalt, bedingung, status, ergebnis,\n" \
  "\t\thash, aktion_id, geaendert_am\n"                                                         \
  "\tFROM vorgang_position WHERE vorgang_id = ? AND geloescht_am IS NULL\n"                     \
  "\tORDER BY reihenfolge, id"
inline constexpr std::string_view kPositionRecords = KORVANE_POSITION_RECORDS;

// The items of kPositionRecords with the article each names as
// "<dienst> <version>" and the text of its action (for an operation that
// names one, see kVorgangNamesArtikel).
inline constexpr std::string_view kPositionRecordsWithArtikel =
    "SELECT p.*, a.dienst || ' ' || a.version AS artikel, d.aktion AS aktion\n"
    "\tFROM (" KORVANE_POSITION_RECORDS
    ") p\n"
    "\tLEFT JOIN artikel a ON a.id = p.artikel_id LEFT JOIN deploy d ON d.id = p.aktion_id\n"
    "\tORDER BY p.reihenfolge, p.id";
#undef KORVANE_POSITION_RECORDS

// Whether the operation ?1 names an article before or after, and whether
// one of its live items names an article or an action.
inline constexpr std::string_view kVorgangNamesArtikel =
    "SELECT v.von_artikel_id IS NOT NULL OR v.nach_artikel_id IS NOT NULL,\n"
    "\t\tEXISTS (SELECT 1 FROM vorgang_position p WHERE p.vorgang_id = v.id\n"
    "\t\t\tAND p.geloescht_am IS NULL AND (p.artikel_id IS NOT NULL OR p.aktion_id IS NOT NULL))\n"
    "\tFROM vorgang v WHERE v.id = ?";

// The articles before and after of the operation ?1 as "<dienst> <version>"
// ("-" for none), and whether it names either.
inline constexpr std::string_view kVorgangArtikel =
    "SELECT COALESCE(von.dienst || ' ' || von.version, '-'),\n"
    "\t\tCOALESCE(nach.dienst || ' ' || nach.version, '-'),\n"
    "\t\tv.von_artikel_id IS NOT NULL OR v.nach_artikel_id IS NOT NULL\n"
    "\tFROM vorgang v LEFT JOIN artikel von ON von.id = v.von_artikel_id\n"
    "\tLEFT JOIN artikel nach ON nach.id = v.nach_artikel_id WHERE v.id = ?";

// The live items of the operation ?1 that name an article or an action, in
// order: number, article as "<dienst> <version>" and action ("-" for none).
inline constexpr std::string_view kPositionArtikelListing =
    "SELECT p.reihenfolge, COALESCE(a.dienst || ' ' || a.version, '-'), COALESCE(d.aktion, '-')\n"
    "\tFROM vorgang_position p LEFT JOIN artikel a ON a.id = p.artikel_id\n"
    "\tLEFT JOIN deploy d ON d.id = p.aktion_id\n"
    "\tWHERE p.vorgang_id = ? AND p.geloescht_am IS NULL\n"
    "\t\tAND (p.artikel_id IS NOT NULL OR p.aktion_id IS NOT NULL)\n"
    "\tORDER BY p.reihenfolge, p.id";

// The operation ?1: id, type, service, status, host name, seller name ("-"
// for none) and the creation time to the minute.
inline constexpr std::string_view kVorgangById =
    "SELECT v.id, v.typ, v.dienst, v.status, COALESCE(h.name,'-'), COALESCE(k.name,'-'),\n"
    "\t\tsubstr(v.erstellt_am,1,16)\n"
    "\t\tFROM vorgang v\n"
    "\t\tLEFT JOIN host h ON h.id = v.host_id\n"
    "\t\tLEFT JOIN verkaeufer k ON k.id = v.verkaeufer_id\n"
    "\t\tWHERE v.id = ?";

// The live items of the operation ?1 in order: number, kind, status,
// content and hash ("" for none), and whether the item names an article or
// an action (so that one scan of the items tells whether to list those).
inline constexpr std::string_view kPositionListing =
    "SELECT reihenfolge, art, status, inhalt, COALESCE(hash,''),\n"
    "\t\tartikel_id IS NOT NULL OR aktion_id IS NOT NULL\n"
    "\t\tFROM vorgang_position WHERE vorgang_id = ? AND geloescht_am IS NULL\n"
    "\t\tORDER BY reihenfolge";

// The 5 latest live operations of the host ?1: the id's first 8
// characters, type, service, status and the creation time to the minute.
inline constexpr std::string_view kVorgaengeOfHost =
    "SELECT substr(id,1,8), typ, dienst, status, substr(erstellt_am,1,16)\n"
    "\tFROM vorgang WHERE host_id = ? AND geloescht_am IS NULL\n"
    "\tORDER BY erstellt_am DESC, id DESC LIMIT 5";

// The overview's 30 latest operations (the page and /api/vorgaenge).
inline constexpr std::string_view kVorgangOverview =
    "SELECT substr(v.id,1,8) AS id, v.typ, v.dienst, v.status,\n"
    "\t\tCOALESCE(h.name,'-') AS host, substr(v.erstellt_am,1,16) AS wann\n"
    "\t\tFROM vorgang v LEFT JOIN host h ON h.id=v.host_id\n"
    "\t\tWHERE v.geloescht_am IS NULL ORDER BY v.erstellt_am DESC, v.id DESC LIMIT 30";

// The distinct first 12 characters of live operations' ids, sorted.
inline constexpr std::string_view kVorgangShortIds =
    "SELECT DISTINCT substr(id, 1, 12) FROM vorgang WHERE geloescht_am IS NULL ORDER BY 1";

// How many live operations the LIKE pattern ?1 matches, and the smallest
// of their ids. LIKE: "%" and "_" are wildcards, ASCII letters match in
// either case.
inline constexpr std::string_view kVorgangMatches =
    "SELECT count(*), min(id) FROM vorgang WHERE id LIKE ? AND geloescht_am IS NULL";
// As kVorgangMatches, where a backslash makes the character after it stand
// for itself.
inline constexpr std::string_view kVorgangMatchesEscaped =
    "SELECT count(*), min(id) FROM vorgang WHERE id LIKE ? ESCAPE '\\' AND geloescht_am IS NULL";

// The status of the operation ?1 and its live "ok" items, the item ?2 left out.
inline constexpr std::string_view kVorgangGate =
    "SELECT v.status, (SELECT count(*) FROM vorgang_position p\n"
    "\t\tWHERE p.vorgang_id = v.id AND p.geloescht_am IS NULL AND p.status = 'ok'\n"
    "\t\tAND p.id IS NOT ?2) FROM vorgang v WHERE v.id = ?1";

// The live item number ?2 of the operation ?1; of several (possible only
// through imports), the one with the smallest id.
inline constexpr std::string_view kPositionByNumber =
    "SELECT id FROM vorgang_position\n"
    "\t\tWHERE vorgang_id = ? AND reihenfolge = ? AND geloescht_am IS NULL ORDER BY id LIMIT 1";

// The live operations with status "erfolg", by id, and the operations of
// the live items "ok": together they name the operations "erfolg" without
// an item "ok" (an import may bring them together). Two plain scans, for an
// import that touched many operations (a few are looked up one by one, see
// below): the operations with an "ok" item, gathered in SQL, made a
// temporary index that at 1,000,000 rows spilled to a file and was read
// back page by page.
inline constexpr std::string_view kVorgangErfolgIds =
    "SELECT id FROM vorgang WHERE geloescht_am IS NULL AND status = 'erfolg' ORDER BY id";
inline constexpr std::string_view kVorgangIdsWithOk =
    "SELECT vorgang_id FROM vorgang_position WHERE geloescht_am IS NULL AND status = 'ok'";

// The retired operations, and the live items with their operation and
// number: together they name the live items under a retired operation. Two
// plain scans, as above, the second needed only when an import touched a
// retired operation.
inline constexpr std::string_view kRetiredVorgangIds =
    "SELECT id FROM vorgang WHERE geloescht_am IS NOT NULL";
inline constexpr std::string_view kLivePositionNumbers =
    "SELECT vorgang_id, reihenfolge FROM vorgang_position WHERE geloescht_am IS NULL";
// The same for one operation ?1: whether it is retired, and the numbers of
// its live items (through kPositionByVorgangIndex).
inline constexpr std::string_view kVorgangIsRetired =
    "SELECT 1 FROM vorgang WHERE id = ? AND geloescht_am IS NOT NULL";
inline constexpr std::string_view kLivePositionNumbersOf =
    "SELECT reihenfolge FROM vorgang_position WHERE vorgang_id = ? AND geloescht_am IS NULL";

// The same check for a few operations, one at a time: whether ?1 is a live
// operation "erfolg", and whether it has a live item "ok" (through
// kPositionByVorgangIndex, which korvane creates beside the schema).
inline constexpr std::string_view kVorgangIsErfolg =
    "SELECT 1 FROM vorgang WHERE id = ? AND geloescht_am IS NULL AND status = 'erfolg'";
inline constexpr std::string_view kVorgangHasOk =
    "SELECT 1 FROM vorgang_position WHERE vorgang_id = ? AND geloescht_am IS NULL"
    " AND status = 'ok' LIMIT 1";

// The items of an operation found without a scan. Not part of the schema
// scripts: korvane creates it when a check first needs it, so a store's
// recorded migrations and its dump stay as they are.
inline constexpr std::string_view kPositionByVorgangIndex =
    "CREATE INDEX IF NOT EXISTS vorgang_position_vorgang_idx ON vorgang_position (vorgang_id)";

// An upper bound on the rows of each table, read from the end of its tree
// (rows are never removed, so it is close): whether a check reads a table
// whole or looks up the rows it needs.
inline constexpr std::string_view kVorgangRowBound = "SELECT COALESCE(max(rowid), 0) FROM vorgang";
inline constexpr std::string_view kPositionRowBound =
    "SELECT COALESCE(max(rowid), 0) FROM vorgang_position";

}  // namespace korvane::store
