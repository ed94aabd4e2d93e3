// Adding, listing, changing and retiring master data; the kind reaches SQL
// only as one of three fixed table names, never as user text.
#include "inventory/stammdaten.h"

#include <string>

#include "base/confirm.h"
#include "base/listing_words.h"
#include "inventory/change.h"
#include "store/ids.h"
#include "store/listing.h"
#include "store/record_listing.h"
#include "store/stammdaten_queries.h"

namespace korvane::inventory {

namespace {

// This must agree with TableName: the lookup searches the table chosen here, while the change is
// written to the one TableName gives. Even the fallback after the switch is the same in both.
store::LookupTable LookupTableOf(StammdatenKind kind) {
  switch (kind) {
    case StammdatenKind::kHersteller: return store::LookupTable::kHersteller;
    case StammdatenKind::kLieferant: return store::LookupTable::kLieferant;
    case StammdatenKind::kVerkaeufer: return store::LookupTable::kVerkaeufer;
  }
  return store::LookupTable::kHersteller;
}

// The name is captured by reference, so the string must outlive the returned lambda. The callers
// pass a word of their own arguments and use the lambda within the same call.
auto FindNamed(store::Db& db, StammdatenKind kind, const std::string& name) {
  return [&db, kind, &name] { return store::FindLiveIdByName(db, LookupTableOf(kind), name); };
}

}  // namespace

Status AddStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error("usage: " + table + " add <name> [kommentar]");
  const std::string& name = words[0];
  const std::string id = store::NewId();
  // SQLite cannot bind a table name as a parameter, so it is joined into the text; the three
  // values are bound. No search for an equal name comes first, as duplicates are allowed.
  Status st = store::Run(db, "INSERT INTO " + table + " (id,name,kommentar) VALUES (?,?,?)",
                         {id, name, store::NullIf(WordAt(words, 1))});
  if (!st.ok()) return st;
  Confirm(out, table + " angelegt: ", name, store::ShortId(id));
  return Status();
}

Status ListStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  static constexpr store::TextColumn kText[] = {{"name"}, {"kommentar"}};
  const ListingWords listing = ReadListingWords(words);
  // A plain listing takes the short route through ListRows; JSON or filters need the record query
  // and the column names in kText.
  if (!listing.json && listing.filters.empty()) {
    return store::ListRows(
        db, out, {store::StammdatenListing(TableName(kind)), "NAME\tKOMMENTAR\n", "(keine)\n"});
  }
  // The query text is built for the kind at run time, and this local keeps it alive while
  // ListRecords runs.
  const std::string sql = store::StammdatenRecords(TableName(kind));
  return store::ListRecords(db, out, {sql, "NAME\tKOMMENTAR\n", "(keine)\n", kText},
                            {.json = listing.json, .filters = listing.filters});
}

Status RemoveStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error(std::string("usage: ") + table + " rm <name>");
  // Only one row is retired even if several share the name. With two live entries "Nord", the
  // first "rm Nord" takes the one created first and a second "rm Nord" takes the other.
  auto id = RetireOne(db, table, FindNamed(db, kind, words[0]));
  if (!id) return id.error();
  Confirm(out, table + " entfernt: ", words[0], store::ShortId(*id));
  return Status();
}

Status ChangeStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.size() < 3) {
    return Status::Error(std::string("usage: ") + table + " set <name> <feld> <wert>");
  }
  // An unknown field or a refused value returns before ChangeOne is called, so nothing has been
  // written by then.
  auto field = FindField(kStammdatenFields, words[1]);
  if (!field) return field.error();
  auto value = FieldValue(**field, words[2]);
  if (!value) return value.error();
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(db, table, FindNamed(db, kind, words[0]), change);
  if (!id) return id.error();
  // After a rename the old name no longer fits the row, so the new one is printed: "set alt name
  // neu" confirms "neu", while "set alt kommentar x" confirms "alt".
  Confirm(out, table + " geaendert: ", (*field)->name == "name" ? words[2] : words[0],
          store::ShortId(*id));
  return Status();
}

}  // namespace korvane::inventory
