// The SQL that reads the artikel table, and the lookup of a live article by
// its address. An article is a service in one version; it is addressed by
// its service and version ("openssl 3.0.13"), or by the beginning of its id.
// Several live articles of one service and version arise only through
// imports; the address then stands for the one created first, then the one
// with the smallest id, as every lookup by name does (store/ids.h). Every
// reader of articles takes its text from here. Each call runs on the
// caller's thread with the handle it is given.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// The id of the live article of service ?1 and version ?2; of several, the
// one created first, then the smallest id.
inline constexpr std::string_view kArtikelByKey =
    "SELECT id FROM artikel WHERE dienst=? AND version=? AND geloescht_am IS NULL"
    " ORDER BY erstellt_am, id LIMIT 1";

// How many live articles have an id that begins with ?1 (ASCII letters in
// either case, no wildcards), and the smallest of their ids.
inline constexpr std::string_view kArtikelByIdPrefix =
    "SELECT count(*), min(id) FROM artikel"
    " WHERE substr(id, 1, length(?1)) = lower(?1) AND geloescht_am IS NULL";

// The live article of service ?2 and version ?3 other than the row ?1: its
// id (a second live article of one address would make the address ambiguous).
inline constexpr std::string_view kArtikelOtherLive =
    "SELECT id FROM artikel WHERE geloescht_am IS NULL AND id<>?1 AND dienst=?2 AND version=?3"
    " ORDER BY erstellt_am, id LIMIT 1";

// "<dienst> <version>" of the article ?1 (also of a retired one).
inline constexpr std::string_view kArtikelAddressById =
    "SELECT dienst || ' ' || version FROM artikel WHERE id = ?";

// Live articles by service and version: service, version, kind,
// manufacturer, supplier, licence kind and valid-until ("-" for none) (the
// listing without filters).
inline constexpr std::string_view kArtikelListing =
    "SELECT a.dienst, a.version, a.art, COALESCE(h.name,'-'), COALESCE(l.name,'-'),\n"
    "\t\tCOALESCE(a.lizenz_typ,'-'), COALESCE(a.gueltig_bis,'-')\n"
    "\tFROM artikel a LEFT JOIN hersteller h ON h.id = a.hersteller_id\n"
    "\tLEFT JOIN lieferant l ON l.id = a.lieferant_id\n"
    "\tWHERE a.geloescht_am IS NULL ORDER BY a.dienst, a.version, a.erstellt_am, a.id";

// Live articles in the order of kArtikelListing, every column but the
// deletion mark, and the names of the manufacturer and the supplier beside
// their ids (the listing's JSON form, and its text form with filters).
#define KORVANE_ARTIKEL_COLUMNS                                                          \
  "SELECT a.id, a.dienst, a.version, a.art, a.hersteller_id, h.name AS hersteller,\n"    \
  "\t\ta.lieferant_id, l.name AS lieferant, a.lizenz_typ, a.gueltig_bis, a.kommentar,\n" \
  "\t\ta.erstellt_am, a.geaendert_am"
#define KORVANE_ARTIKEL_FROM                                            \
  "\tFROM artikel a LEFT JOIN hersteller h ON h.id = a.hersteller_id\n" \
  "\tLEFT JOIN lieferant l ON l.id = a.lieferant_id\n"
#define KORVANE_ARTIKEL_RECORD_COLUMNS KORVANE_ARTIKEL_COLUMNS "\n" KORVANE_ARTIKEL_FROM
inline constexpr std::string_view kArtikelRecords = KORVANE_ARTIKEL_RECORD_COLUMNS
    "\tWHERE a.geloescht_am IS NULL ORDER BY a.dienst, a.version, a.erstellt_am, a.id";

// Every article, retired ones too, in the order of kArtikelListing, with
// the columns of kArtikelRecords and the deletion mark (the listing with
// --stillgelegte).
inline constexpr std::string_view kArtikelRecordsWithRetired = KORVANE_ARTIKEL_COLUMNS
    ", a.geloescht_am\n" KORVANE_ARTIKEL_FROM "\tORDER BY a.dienst, a.version, a.erstellt_am, a.id";

// The article ?1 with the columns of kArtikelRecords.
inline constexpr std::string_view kArtikelRecordById =
    KORVANE_ARTIKEL_RECORD_COLUMNS "\tWHERE a.id = ?";
#undef KORVANE_ARTIKEL_RECORD_COLUMNS
#undef KORVANE_ARTIKEL_FROM
#undef KORVANE_ARTIKEL_COLUMNS

// One article's fields as (title, value) lines, "-" for absent values; ?1
// is the article's id.
inline constexpr std::string_view kArtikelFields =
    "WITH f(n, title) AS (VALUES (1,'DIENST'),(2,'VERSION'),(3,'ID'),(4,'ART'),"
    "(5,'HERSTELLER'),(6,'LIEFERANT'),(7,'LIZENZ_TYP'),(8,'GUELTIG_BIS'),(9,'KOMMENTAR'),"
    "(10,'ERSTELLT'),(11,'GEAENDERT'))\n"
    "\tSELECT f.title, COALESCE(CASE f.n WHEN 1 THEN a.dienst WHEN 2 THEN a.version\n"
    "\t\tWHEN 3 THEN a.id WHEN 4 THEN a.art WHEN 5 THEN h.name WHEN 6 THEN l.name\n"
    "\t\tWHEN 7 THEN a.lizenz_typ WHEN 8 THEN a.gueltig_bis WHEN 9 THEN a.kommentar\n"
    "\t\tWHEN 10 THEN a.erstellt_am ELSE a.geaendert_am END, '-')\n"
    "\tFROM f, artikel a LEFT JOIN hersteller h ON h.id = a.hersteller_id\n"
    "\tLEFT JOIN lieferant l ON l.id = a.lieferant_id WHERE a.id = ? ORDER BY f.n";

// The distinct services of live articles, sorted.
inline constexpr std::string_view kArtikelDienste =
    "SELECT DISTINCT dienst FROM artikel WHERE geloescht_am IS NULL ORDER BY 1";
// The distinct versions of the live articles of service ?1, sorted.
inline constexpr std::string_view kArtikelVersions =
    "SELECT DISTINCT version FROM artikel WHERE geloescht_am IS NULL AND dienst = ?1 ORDER BY 1";

// The address of an article as one text: "<dienst> <version>".
std::string ArtikelAddress(std::string_view dienst, std::string_view version);

// The id of the live article of dienst and version; nullopt when there is
// none.
Result<std::optional<std::string>> LookupLiveArtikel(Db& db, std::string_view dienst,
                                                     std::string_view version);

// As LookupLiveArtikel; none: "artikel %q nicht gefunden" with
// "<dienst> <version>".
Result<std::string> FindLiveArtikel(Db& db, std::string_view dienst, std::string_view version);

// The id of the one live article whose id begins with prefix (ASCII letters
// in either case). None, or the empty prefix: "artikel %q nicht gefunden";
// several: "artikel %q mehrdeutig: <n> Treffer".
Result<std::string> FindLiveArtikelByIdPrefix(Db& db, std::string_view prefix);

// An article addressed by one text: "<dienst> <version>" (split at the last
// blank, as versions have none), or without a blank the beginning of an id.
// Errors as above, naming the text as given.
Result<std::string> FindLiveArtikelRef(Db& db, std::string_view ref);

// As FindLiveArtikelRef for an optional value: the empty text is no article
// and no error.
Result<std::optional<std::string>> FindOptionalArtikelRef(Db& db, std::string_view ref);

}  // namespace korvane::store
