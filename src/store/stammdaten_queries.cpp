// The master-data queries, one text per table built from its fixed name.
#include "store/stammdaten_queries.h"

namespace korvane::store {

// Builds the SELECT texts by joining the table's name between fixed pieces, since SQLite binds
// values but not identifiers; table must therefore be one of the program's constant names.
std::string StammdatenListing(std::string_view table) {
  std::string sql = "SELECT name, COALESCE(kommentar,'-') FROM ";
  sql += table;
  sql += " WHERE geloescht_am IS NULL ORDER BY name";
  return sql;
}

std::string StammdatenRecords(std::string_view table) {
  std::string sql = "SELECT id, name, kommentar, erstellt_am, geaendert_am FROM ";
  sql += table;
  sql += " WHERE geloescht_am IS NULL ORDER BY name";
  return sql;
}

std::string StammdatenRecordsWithRetired(std::string_view table) {
  std::string sql = "SELECT id, name, kommentar, erstellt_am, geaendert_am, geloescht_am FROM ";
  sql += table;
  // The id settles the order of entries that share a name, so it is the same on every run.
  sql += " ORDER BY name, id";
  return sql;
}

std::string StammdatenNames(std::string_view table) {
  std::string sql = "SELECT DISTINCT name FROM ";
  sql += table;
  sql += " WHERE geloescht_am IS NULL ORDER BY 1";
  return sql;
}

}  // namespace korvane::store
