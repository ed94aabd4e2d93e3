// The SQL that reads what runs where: for each live host and service, the
// article of the latest successful install or update that names the
// article after (nach_artikel_id), with since when and by which operation.
// The service is the article's, not the operation's. Read by "software" and
// by "host show --json". Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// One row per live host and service, by host name, then service: host,
// host_id, dienst, version, artikel_id, seit (the operation's erstellt_am)
// and vorgang_id. Of operations created in the same second (an install
// and the update right after it), the one this store recorded later counts
// as the later: its rowid, as ids are random. ?1: only the host with that id, or
// NULL for all. A retired article is still named by the operations that
// installed it; only the operation and the host must be live.
inline constexpr std::string_view kSoftwareRecords =
    "WITH installiert AS (\n"
    "\tSELECT v.host_id, a.dienst, a.version, a.id AS artikel_id, v.erstellt_am AS seit,\n"
    "\t\tv.id AS vorgang_id, row_number() OVER (PARTITION BY v.host_id, a.dienst\n"
    "\t\t\tORDER BY v.erstellt_am DESC, v.rowid DESC) AS neueste\n"
    "\tFROM vorgang v JOIN artikel a ON a.id = v.nach_artikel_id\n"
    "\tWHERE v.geloescht_am IS NULL AND v.status = 'erfolg' AND v.typ IN ('install','update')\n"
    "\t\tAND (?1 IS NULL OR v.host_id = ?1))\n"
    "SELECT h.name AS host, i.host_id, i.dienst, i.version, i.artikel_id, i.seit, i.vorgang_id\n"
    "\tFROM installiert i JOIN host h ON h.id = i.host_id AND h.geloescht_am IS NULL\n"
    "\tWHERE i.neueste = 1 ORDER BY h.name, i.dienst";
// The column of kSoftwareRecords that holds the version (0-based).
inline constexpr int kSoftwareVersionColumn = 3;

}  // namespace korvane::store
