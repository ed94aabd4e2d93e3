// The SQL that reads the secret_ref table: the listing's records, a host's
// references, the overview's rows, the services and names the completion
// offers, the live reference a command names (on a live host, or left on a
// retired one), the references retired with their host, and the other live
// reference of a key that an import would clash with. Every reader of secret
// references takes its text from here. Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// Live references by host name, service and name: host ("-" for none),
// service, name, purpose, store and rotation time ("-" for none) (the
// listing without filters).
inline constexpr std::string_view kSecretListing =
    "SELECT COALESCE(host,'-'), dienst, secret, COALESCE(zweck,'-'),\n\t\t"
    "speicher, COALESCE(rotiert_am,'-') FROM v_secret_inventory";

// Live references by host name, service and name, every column but the
// deletion mark, and the name of the host beside its id (also of a host
// retired after the reference) (the listing's JSON form, and its text form
// with filters).
inline constexpr std::string_view kSecretRecords =
    "SELECT s.id, s.host_id, h.name AS host, s.dienst, s.name, s.zweck, s.speicher,\n"
    "\t\ts.rotiert_am, s.kommentar, s.erstellt_am, s.geaendert_am\n"
    "\tFROM secret_ref s LEFT JOIN host h ON h.id = s.host_id\n"
    "\tWHERE s.geloescht_am IS NULL ORDER BY h.name, s.dienst, s.name";

// Every reference, retired ones too, in the order of kSecretRecords (then
// by id), with its columns and the deletion mark (the listing with
// --stillgelegte).
inline constexpr std::string_view kSecretRecordsWithRetired =
    "SELECT s.id, s.host_id, h.name AS host, s.dienst, s.name, s.zweck, s.speicher,\n"
    "\t\ts.rotiert_am, s.kommentar, s.erstellt_am, s.geaendert_am, s.geloescht_am\n"
    "\tFROM secret_ref s LEFT JOIN host h ON h.id = s.host_id\n"
    "\tORDER BY h.name, s.dienst, s.name, s.id";

// The live references of the host ?1 with the columns of kSecretRecords, in
// the order of kSecretsOfHost.
inline constexpr std::string_view kSecretRecordsOfHost =
    "SELECT s.id, s.host_id, h.name AS host, s.dienst, s.name, s.zweck, s.speicher,\n"
    "\t\ts.rotiert_am, s.kommentar, s.erstellt_am, s.geaendert_am\n"
    "\tFROM secret_ref s LEFT JOIN host h ON h.id = s.host_id\n"
    "\tWHERE s.host_id = ? AND s.geloescht_am IS NULL ORDER BY s.dienst, s.name, s.id";

// The live references of the host ?1: service, name, purpose, store and
// rotation time.
inline constexpr std::string_view kSecretsOfHost =
    "SELECT dienst, name, COALESCE(zweck,'-'), speicher, COALESCE(rotiert_am,'-')\n"
    "\tFROM secret_ref WHERE host_id = ? AND geloescht_am IS NULL ORDER BY dienst, name, id";

// The overview's references (the page and /api/secrets).
inline constexpr std::string_view kSecretOverview =
    "SELECT COALESCE(host,'-') AS host, dienst, secret, speicher,\n"
    "\t\tCOALESCE(rotiert_am,'-') AS rotiert FROM v_secret_inventory";

// A reference belongs to the live host named ?1, or to none when ?1 is
// empty, as in `secret add`. The distinct services of such live references:
inline constexpr std::string_view kSecretDienste =
    "SELECT DISTINCT s.dienst FROM secret_ref s LEFT JOIN host h ON h.id = s.host_id"
    " WHERE s.geloescht_am IS NULL AND CASE WHEN ?1 = '' THEN s.host_id IS NULL"
    " ELSE h.name = ?1 AND h.geloescht_am IS NULL END ORDER BY 1";
// ... and the distinct names of those with the service ?2.
inline constexpr std::string_view kSecretNames =
    "SELECT DISTINCT s.name FROM secret_ref s LEFT JOIN host h ON h.id = s.host_id"
    " WHERE s.geloescht_am IS NULL AND s.dienst = ?2 AND CASE WHEN ?1 = '' THEN s.host_id IS NULL"
    " ELSE h.name = ?1 AND h.geloescht_am IS NULL END ORDER BY 1";

// The id of the live reference of host id ?1 (NULL: none; "IS" matches the
// NULL host of references that belong to none), service ?2 and name ?3;
// of several, the one created first, then the smallest id.
inline constexpr std::string_view kSecretByKey =
    "SELECT id FROM secret_ref WHERE host_id IS ? AND dienst=? AND name=?"
    " AND geloescht_am IS NULL ORDER BY erstellt_am, id LIMIT 1";

// The live reference of service ?2 and name ?3 whose host is a retired host
// named ?1 (left behind when copies were merged); of several, the one
// created first, then the smallest id.
inline constexpr std::string_view kSecretByRetiredHost =
    "SELECT s.id FROM secret_ref s JOIN host h ON h.id = s.host_id"
    " WHERE h.name = ?1 AND h.geloescht_am IS NOT NULL AND s.dienst = ?2 AND s.name = ?3"
    " AND s.geloescht_am IS NULL ORDER BY s.erstellt_am, s.id LIMIT 1";

// The live references of the host id ?1, by service, then name: id,
// service and name.
inline constexpr std::string_view kSecretKeysOfHost =
    "SELECT id, dienst, name FROM secret_ref WHERE host_id = ? AND geloescht_am IS NULL"
    " ORDER BY dienst, name, id";

// The live reference of host id ?2, service ?3 and name ?4 other than the
// row ?1: its id, "<dienst>/<name>" and its host's name.
inline constexpr std::string_view kSecretOtherLive =
    "SELECT s.id, s.dienst || '/' || s.name, h.name FROM secret_ref s"
    " LEFT JOIN host h ON h.id = s.host_id WHERE s.geloescht_am IS NULL AND s.id<>?1"
    " AND s.host_id=?2 AND s.dienst=?3 AND s.name=?4 LIMIT 1";

// The live references whose host is retired (an import may bring them
// together): service, name, id, the host's name and id, by service, name
// and id.
inline constexpr std::string_view kSecretOnRetiredHost =
    "SELECT s.dienst, s.name, s.id, h.name, h.id\n"
    "\tFROM secret_ref s JOIN host h ON h.id = s.host_id\n"
    "\tWHERE s.geloescht_am IS NULL AND h.geloescht_am IS NOT NULL\n"
    "\tORDER BY s.dienst, s.name, s.id";

// As kSecretOnRetiredHost for one reference ?1, and for the references
// of one host ?1 (through the live key's index), with the same columns.
#define KORVANE_SECRET_ON_RETIRED_HOST                    \
  "SELECT s.dienst, s.name, s.id, h.name, h.id\n"         \
  "\tFROM secret_ref s JOIN host h ON h.id = s.host_id\n" \
  "\tWHERE s.geloescht_am IS NULL AND h.geloescht_am IS NOT NULL\n"
inline constexpr std::string_view kSecretOnRetiredHostById =
    KORVANE_SECRET_ON_RETIRED_HOST "\t\tAND s.id = ?1";
inline constexpr std::string_view kSecretsOnRetiredHostOf =
    KORVANE_SECRET_ON_RETIRED_HOST "\t\tAND s.host_id = ?1 AND h.id = ?1";
#undef KORVANE_SECRET_ON_RETIRED_HOST

// An upper bound on the rows of secret_ref (see kVorgangRowBound).
inline constexpr std::string_view kSecretRowBound =
    "SELECT COALESCE(max(rowid), 0) FROM secret_ref";

}  // namespace korvane::store
