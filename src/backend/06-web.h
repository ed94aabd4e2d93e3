// The read-only web overview: the row query that the JSON endpoints and the
// page share, the three fixed queries, and the server that answers them.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// One result row: column name to the value as text. Keys in byte order.
using Row = std::map<std::string, std::string, std::less<>>;
using Rows = std::vector<Row>;

// The rows read, in result order, and the error that ended the reading
// early, if any (the rows read before it are kept).
struct RowsResult {
  Rows rows;
  Status status;
};

// Runs a fixed query without parameters and turns every value into text:
// NULL as "", integers in decimal, reals by TextReal, texts and BLOBs as
// their bytes. Safe to call from several threads on one serialized handle.
RowsResult queryRows(Db& db, std::string_view sql);

// The queries behind "/api/hosts", "/api/vorgaenge" and "/api/secrets"; the
// page shows the same rows.
inline constexpr std::string_view kHostsQuery =
    "SELECT name, arch, os, COALESCE(rolle,'-') AS rolle,\n"
    "\t\tCOALESCE(vpn_ip,'-') AS vpn_ip FROM v_host_inventory";
inline constexpr std::string_view kVorgaengeQuery =
    "SELECT substr(v.id,1,8) AS id, v.typ, v.dienst, v.status,\n"
    "\t\tCOALESCE(h.name,'-') AS host, substr(v.erstellt_am,1,16) AS wann\n"
    "\t\tFROM vorgang v LEFT JOIN host h ON h.id=v.host_id\n"
    "\t\tWHERE v.geloescht_am IS NULL ORDER BY v.erstellt_am DESC, v.id DESC LIMIT 30";
inline constexpr std::string_view kSecretsQuery =
    "SELECT COALESCE(host,'-') AS host, dienst, secret, speicher,\n"
    "\t\tCOALESCE(rotiert_am,'-') AS rotiert FROM v_secret_inventory";

// Writes the start-up line to out, then answers HTTP on address ("host:port";
// an empty host means every interface, an empty address port 80) until
// listening fails, and returns that failure. Never writes to the store.
Status Serve(Db& db, std::string_view address, OutStream& out);

}  // namespace korvane
