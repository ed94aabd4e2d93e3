// The SQL that reads the lager table: the listing's records, an article's
// stored items, the items of a content hash, and an item by the beginning of
// its id. Each item names its article by id; the listings show the
// article's service and version beside it. The stored bytes (daten) are
// never read here, only whether and how many there are. Every reader of
// stored items takes its text from here. Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// Live items by service, version, recording time and id: the id's first 12
// characters, service, version, kind of storage, the hash's first 16
// characters, size, reference and the number of bytes kept ("-" for none)
// (the listing without filters).
inline constexpr std::string_view kLagerListing =
    "SELECT substr(l.id,1,12), a.dienst, a.version, l.speicher_art, substr(l.hash,1,16),\n"
    "\t\tCOALESCE(l.groesse,'-'), COALESCE(l.verweis,'-'),\n"
    "\t\tCOALESCE(length(l.daten),'-')\n"
    "\tFROM lager l JOIN artikel a ON a.id = l.artikel_id\n"
    "\tWHERE l.geloescht_am IS NULL ORDER BY a.dienst, a.version, l.erfasst_am, l.id";

// Live items in the order of kLagerListing, every column but the deletion
// mark and the bytes, with the article's service and version and the
// number of bytes kept (NULL: none) (the listing's JSON form, and its text
// form with filters).
#define KORVANE_LAGER_COLUMNS                                                            \
  "SELECT l.id, l.artikel_id, a.dienst, a.version, l.speicher_art, l.verweis, l.hash,\n" \
  "\t\tl.groesse, length(l.daten) AS daten_bytes, l.erfasst_am, l.geaendert_am"
#define KORVANE_LAGER_FROM "\tFROM lager l JOIN artikel a ON a.id = l.artikel_id\n"
#define KORVANE_LAGER_RECORD_COLUMNS KORVANE_LAGER_COLUMNS "\n" KORVANE_LAGER_FROM
inline constexpr std::string_view kLagerRecords = KORVANE_LAGER_RECORD_COLUMNS
    "\tWHERE l.geloescht_am IS NULL ORDER BY a.dienst, a.version, l.erfasst_am, l.id";

// Every item, retired ones too, in the order of kLagerListing, with the
// columns of kLagerRecords and the deletion mark (the listing with
// --stillgelegte).
inline constexpr std::string_view kLagerRecordsWithRetired = KORVANE_LAGER_COLUMNS
    ", l.geloescht_am\n" KORVANE_LAGER_FROM "\tORDER BY a.dienst, a.version, l.erfasst_am, l.id";

// The live items of the article ?1 with the columns of kLagerRecords.
inline constexpr std::string_view kLagerRecordsOfArtikel = KORVANE_LAGER_RECORD_COLUMNS
    "\tWHERE l.artikel_id = ? AND l.geloescht_am IS NULL ORDER BY l.erfasst_am, l.id";
#undef KORVANE_LAGER_RECORD_COLUMNS
#undef KORVANE_LAGER_FROM
#undef KORVANE_LAGER_COLUMNS

// The live items of the article ?1: the id's first 12 characters, kind of
// storage, the hash's first 16 characters, size and reference ("-" for none).
inline constexpr std::string_view kLagerOfArtikel =
    "SELECT substr(id,1,12), speicher_art, substr(hash,1,16), COALESCE(groesse,'-'),\n"
    "\t\tCOALESCE(verweis,'-')\n"
    "\tFROM lager WHERE artikel_id = ? AND geloescht_am IS NULL ORDER BY erfasst_am, id";

// The live items of the article ?1: id and hash (retired with it).
inline constexpr std::string_view kLagerKeysOfArtikel =
    "SELECT id, hash FROM lager WHERE artikel_id = ? AND geloescht_am IS NULL"
    " ORDER BY erfasst_am, id";

// The live items whose hash is ?1 (lower-case hex), by service and
// version: id, service, version, kind of storage, reference ("-" for none)
// and size (NULL for none).
inline constexpr std::string_view kLagerByHash =
    "SELECT l.id, a.dienst, a.version, l.speicher_art, COALESCE(l.verweis,'-'), l.groesse\n"
    "\tFROM lager l JOIN artikel a ON a.id = l.artikel_id\n"
    "\tWHERE l.hash = ? AND l.geloescht_am IS NULL ORDER BY a.dienst, a.version, l.id";

// How many live items have an id that begins with ?1 (ASCII letters in
// either case, no wildcards), and the smallest of their ids.
inline constexpr std::string_view kLagerByIdPrefix =
    "SELECT count(*), min(id) FROM lager"
    " WHERE substr(id, 1, length(?1)) = lower(?1) AND geloescht_am IS NULL";

// The item ?1 as a confirmation line names it: "<dienst> <version>" of its
// article and its hash.
inline constexpr std::string_view kLagerSubjectById =
    "SELECT a.dienst || ' ' || a.version, l.hash FROM lager l JOIN artikel a ON a.id = l.artikel_id"
    " WHERE l.id = ?";

// The distinct first 12 characters of live items' ids, sorted.
inline constexpr std::string_view kLagerShortIds =
    "SELECT DISTINCT substr(id, 1, 12) FROM lager WHERE geloescht_am IS NULL ORDER BY 1";

}  // namespace korvane::store
