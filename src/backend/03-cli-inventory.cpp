// The listings of the inventory and the master data: hosts, secret references
// and the entries of one master-data kind, each as an aligned table.
#include <string>
#include <string_view>

#include "backend/03-cli.h"
#include "column_writer.h"

namespace korvane {

namespace {

// Prints the header, one line per result row with its cells joined by tabs,
// or the empty line when there is no row. The query gives "-" for absent
// values itself. On an error while reading, the held lines stay unwritten.
Status ListRows(Db& db, OutStream& out, std::string_view sql, std::string_view header,
                std::string_view none) {
  auto stmt = db.Prepare(sql);
  if (!stmt) return stmt.error();
  ColumnWriter writer(out);
  Status st = writer.Write(header);
  if (!st.ok()) return st;
  bool any = false;
  std::string line;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    any = true;
    line.clear();
    for (int column = 0; column < stmt->ColumnCount(); ++column) {
      if (column > 0) line += '\t';
      line += stmt->ColumnText(column);
    }
    line += '\n';
    st = writer.Write(line);
    if (!st.ok()) return st;
  }
  if (!any) {
    st = writer.Write(none);
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

}  // namespace

Status ListHosts(Db& db, OutStream& out) {
  return ListRows(db, out, "SELECT name, arch, os, COALESCE(rolle, '-') FROM v_host_inventory",
                  "HOST\tARCH\tOS\tROLLE\n", "(keine Hosts)\n");
}

Status ListSecrets(Db& db, OutStream& out) {
  return ListRows(db, out,
                  "SELECT COALESCE(host,'-'), dienst, secret, COALESCE(zweck,'-'),\n\t\t"
                  "speicher, COALESCE(rotiert_am,'-') FROM v_secret_inventory",
                  "HOST\tDIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n", "(keine Secret-Referenzen)\n");
}

Status ListStammdaten(Db& db, StammdatenArt kind, OutStream& out) {
  // The table name is one of three fixed words, never user text.
  const std::string sql = "SELECT name, COALESCE(kommentar,'-') FROM " +
                          std::string(TableName(kind)) +
                          " WHERE geloescht_am IS NULL ORDER BY name";
  return ListRows(db, out, sql, "NAME\tKOMMENTAR\n", "(keine)\n");
}

}  // namespace korvane
