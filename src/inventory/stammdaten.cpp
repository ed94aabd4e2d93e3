// Adding and listing master data; the kind reaches SQL only as one of three
// fixed table names, never as user text.
#include "inventory/stammdaten.h"

#include <string>

#include "inventory/listing.h"
#include "store/ids.h"

namespace korvane::inventory {

Status AddStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error("usage: " + table + " add <name> [kommentar]");
  const std::string& name = words[0];
  const std::string id = store::NewId();
  Status st = store::RunWithTexts(db, "INSERT INTO " + table + " (id,name,kommentar) VALUES (?,?,?)",
                                  {id, name, store::NullIf(WordAt(words, 1))});
  if (!st.ok()) return st;
  (void)out.Write(table + " angelegt: " + name + " (" + std::string(store::ShortId(id)) + ")\n");
  return Status();
}

Status ListStammdaten(store::Db& db, StammdatenKind kind, OutStream& out) {
  const std::string sql = "SELECT name, COALESCE(kommentar,'-') FROM " + std::string(TableName(kind)) +
                          " WHERE geloescht_am IS NULL ORDER BY name";
  return ListRows(db, out, sql, "NAME\tKOMMENTAR\n", "(keine)\n");
}

}  // namespace korvane::inventory
