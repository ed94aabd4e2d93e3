// What runs where: for each live host and service, the article of the
// latest successful install or update that names the article after
// (nach_artikel_id), with since when and by which operation. The service
// is the article's, not the operation's. Read by "software" and by "host
// show --json". The SQL is in two steps, the candidates and then the
// records of the latest ones (LatestInstalls picks them): a window over all
// candidates made SQLite sort every one of them, four times the time of
// the pass that picks the latest. Each call runs on the caller's thread
// with the handle it is given.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// The live successful installs and updates that name an article after:
// host_id, the article's service, erstellt_am, rowid and id. ?1: only those
// of the host with that id, or NULL for all.
inline constexpr std::string_view kSoftwareCandidates =
    "SELECT v.host_id, a.dienst, v.erstellt_am, v.rowid, v.id\n"
    "\tFROM vorgang v JOIN artikel a ON a.id = v.nach_artikel_id\n"
    "\tWHERE v.geloescht_am IS NULL AND v.status = 'erfolg' AND v.typ IN ('install','update')\n"
    "\t\tAND v.nach_artikel_id IS NOT NULL AND v.host_id IS NOT NULL\n"
    "\t\tAND (?1 IS NULL OR v.host_id = ?1)";

// The candidates of kSoftwareCandidates, and every column that query reads
// of them, in an index of their own (store/side_indexes.h): the pass then
// reads its entries, a fifth of the operations on a fleet's store, instead
// of every operation (16 against 27 ms for 150,000 operations). Its
// condition repeats the query's terms word for word, as SQLite uses a
// partial index only for a query whose terms imply its own.
inline constexpr std::string_view kSoftwareIndex =
    "CREATE INDEX IF NOT EXISTS vorgang_installiert_idx\n"
    "\tON vorgang (host_id, nach_artikel_id, erstellt_am, id, typ, status, geloescht_am)\n"
    "\tWHERE geloescht_am IS NULL AND status = 'erfolg' AND typ IN ('install','update')\n"
    "\t\tAND nach_artikel_id IS NOT NULL AND host_id IS NOT NULL";

// The records of the operations whose ids the JSON array ?1 holds, on live
// hosts, by host name, then service: host, host_id, dienst, version,
// artikel_id, seit (the operation's erstellt_am) and vorgang_id. A retired
// article is still named by the operations that installed it.
inline constexpr std::string_view kSoftwareRecords =
    "SELECT h.name AS host, v.host_id, a.dienst, a.version, a.id AS artikel_id,\n"
    "\t\tv.erstellt_am AS seit, v.id AS vorgang_id\n"
    "\tFROM json_each(?1) j JOIN vorgang v ON v.id = j.value\n"
    "\tJOIN artikel a ON a.id = v.nach_artikel_id\n"
    "\tJOIN host h ON h.id = v.host_id AND h.geloescht_am IS NULL\n"
    "\tORDER BY h.name, a.dienst";
// The column of kSoftwareRecords that holds the version (0-based).
inline constexpr int kSoftwareVersionColumn = 3;

// The ids of the latest candidate of each host and service, as the JSON
// array kSoftwareRecords takes. Of candidates created in the same second
// (an install and the update right after it), the one this store recorded
// later (its rowid) counts as the later, as ids are random. host_id: only
// that host's, or all.
Result<std::string> LatestInstalls(Db& db, std::optional<std::string_view> host_id);

}  // namespace korvane::store
