// The read-only web overview: the row query that the JSON endpoints and the
// page share, the three fixed queries, and the server that answers them.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// One result row: column name to the value as text, its members in byte
// order of the names. A sorted vector rather than a tree: a row is built
// once, read a few times, and thousands of them make one page.
class Row {
 public:
  using value_type = std::pair<std::string, std::string>;
  using const_iterator = std::vector<value_type>::const_iterator;

  Row() = default;
  Row(std::initializer_list<value_type> members);
  // Sets name's value; cheapest when names come in ascending order.
  void insert_or_assign(std::string_view name, std::string value);
  void reserve(size_t count) { members_.reserve(count); }

  const_iterator find(std::string_view name) const;
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  size_t size() const { return members_.size(); }
  bool operator==(const Row&) const = default;

 private:
  std::vector<value_type> members_;
};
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

// A column of the current row as queryRows turns it into text.
std::string ColumnAsText(const Stmt& stmt, int column);
// The result's column names in byte order, each with its column; a name that
// several columns share goes with the last of them.
std::vector<std::pair<std::string, int>> ColumnsByName(const Stmt& stmt);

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
