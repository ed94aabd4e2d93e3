// The SQL that reads the host table: the listing's records, one host's
// fields, the addresses other tools reach hosts by, the overview's rows, the
// names the completion offers, and the other live host of a name that an
// import would clash with. Every reader of hosts takes its text from here.
// Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// Live hosts by name: name, arch, os and role ("-" for none) (the listing
// without filters).
inline constexpr std::string_view kHostListing =
    "SELECT name, arch, os, COALESCE(rolle, '-') FROM v_host_inventory";

// Live hosts by name, every column but the deletion mark (the listing's
// JSON form, and its text form with filters).
inline constexpr std::string_view kHostRecords =
    "SELECT id, name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am\n"
    "\tFROM host WHERE geloescht_am IS NULL ORDER BY name";

// Every host, retired ones too, by name, then id, with the columns of
// kHostRecords and the deletion mark (the listing with --stillgelegte).
inline constexpr std::string_view kHostRecordsWithRetired =
    "SELECT id, name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am,\n"
    "\t\tgeloescht_am\n"
    "\tFROM host ORDER BY name, id";

// The host ?1 with the columns of kHostRecords.
inline constexpr std::string_view kHostRecordById =
    "SELECT id, name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am\n"
    "\tFROM host WHERE id = ?";

// Live hosts by name as other tools reach them (the Ansible inventory and
// the ssh configuration): name, id, arch, os, role, VPN address, public
// address and comment, an empty text as NULL. ?1: only the host of that
// name, or NULL for all.
inline constexpr std::string_view kHostReach =
    "SELECT name, id, NULLIF(arch,''), NULLIF(os,''), NULLIF(rolle,''), NULLIF(vpn_ip,''),\n"
    "\t\tNULLIF(public_ip,''), NULLIF(kommentar,'')\n"
    "\tFROM host WHERE geloescht_am IS NULL AND (?1 IS NULL OR name = ?1) ORDER BY name";

// One host's fields as (title, value) lines, "-" for absent values; ?1 is
// the host's id.
inline constexpr std::string_view kHostFields =
    "WITH f(n, title) AS (VALUES (1,'NAME'),(2,'ID'),(3,'ARCH'),(4,'OS'),(5,'ROLLE'),"
    "(6,'VPN_IP'),(7,'PUBLIC_IP'),(8,'KOMMENTAR'),(9,'ERSTELLT'),(10,'GEAENDERT'))\n"
    "\tSELECT f.title, COALESCE(CASE f.n WHEN 1 THEN h.name WHEN 2 THEN h.id WHEN 3 THEN h.arch\n"
    "\t\tWHEN 4 THEN h.os WHEN 5 THEN h.rolle WHEN 6 THEN h.vpn_ip WHEN 7 THEN h.public_ip\n"
    "\t\tWHEN 8 THEN h.kommentar WHEN 9 THEN h.erstellt_am ELSE h.geaendert_am END, '-')\n"
    "\tFROM f, host h WHERE h.id = ? ORDER BY f.n";

// The overview's hosts (the page and /api/hosts), by name.
inline constexpr std::string_view kHostOverview =
    "SELECT name, arch, os, COALESCE(rolle,'-') AS rolle,\n"
    "\t\tCOALESCE(vpn_ip,'-') AS vpn_ip FROM v_host_inventory";

// Every column of the hosts view in its order, with the deletion mark its
// filter reads: the overview scans this index alone instead of looking up
// each host's row from the name index. Not part of the schema scripts:
// korvane creates it where a command opens the store for writing
// (store/side_indexes.h), so a store's recorded migrations and its dump
// stay as they are.
inline constexpr std::string_view kHostOverviewIndex =
    "CREATE INDEX IF NOT EXISTS host_overview_idx ON host\n"
    "\t(name, id, arch, os, rolle, vpn_ip, public_ip, kommentar, geloescht_am)\n"
    "\tWHERE geloescht_am IS NULL";

// The distinct names of live hosts, sorted.
inline constexpr std::string_view kHostNames =
    "SELECT DISTINCT name FROM host WHERE geloescht_am IS NULL ORDER BY 1";

// The live host named ?2 other than the row ?1: its id, its name and no
// host word (the columns of every live-key clash query).
inline constexpr std::string_view kHostOtherLive =
    "SELECT id, name, NULL FROM host WHERE geloescht_am IS NULL AND id<>?1 AND name=?2 LIMIT 1";

}  // namespace korvane::store
