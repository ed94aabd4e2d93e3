// Adding, listing, changing and retiring master data; the kind reaches SQL
// only as one of three fixed table names, never as user text.
#include "inventory/stammdaten.h"

#include <string>

#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "cli/stored_words.h"
#include "inventory/change.h"
#include "store/ids.h"
#include "store/stammdaten_queries.h"

namespace korvane::inventory {

namespace {

// Turns the kind into the fixed table enumerator that the name lookup takes. The switch has no
// default label, so a compiler that checks switches over enumerations can point at a newly added
// kind; the return after it gives a value that is none of the enumerators a defined result.
store::LookupTable LookupTableOf(StammdatenKind kind) {
  switch (kind) {
    case StammdatenKind::kHersteller: return store::LookupTable::kHersteller;
    case StammdatenKind::kLieferant: return store::LookupTable::kLieferant;
    case StammdatenKind::kVerkaeufer: return store::LookupTable::kVerkaeufer;
  }
  return store::LookupTable::kHersteller;
}

// Hands out the lookup as a callable instead of an id, so that RetireOne and ChangeOne choose when
// it runs. It captures db and name by reference: both must outlive the callable, which holds here
// because name is a word of c.args.
auto FindNamed(store::Db& db, StammdatenKind kind, const std::string& name) {
  return [&db, kind, &name] { return store::FindLiveIdByName(db, LookupTableOf(kind), name); };
}

}  // namespace

// The table name has to be joined into the SQL text, since SQLite binds values but no identifiers;
// name and comment go in as bound values. A name that already exists is not looked for, so a
// second row of the same name is simply added.
Status AddStammdaten(cli::Context& c, StammdatenKind kind) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string table(TableName(kind));
  const std::string& name = words[0];
  Status stored = cli::CheckStoredWords(words, 0, 1);
  if (!stored.ok()) return stored;
  const std::string id = store::NewId();
  Status st = store::Run(db, "INSERT INTO " + table + " (id,name,kommentar) VALUES (?,?,?)",
                         {id, name, store::NullIf(cli::WordAt(words, 1))});
  if (!st.ok()) return st;
  cli::Confirm(c.out, table + " angelegt: ", name, store::ShortId(id));
  return Status();
}

Status ListStammdaten(cli::Context& c, StammdatenKind kind) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  static constexpr cli::TextColumn kText[] = {{"name"}, {"kommentar"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {{"name"}, {"kommentar"}, {"geloescht_am"}};
  const cli::ListingWords listing = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(listing, c.err);
  // Tested first because the retired listing has a third column and a query of its own; JSON, CSV
  // and filters are passed on to it as well.
  if (listing.retired) {
    const std::string sql = store::StammdatenRecordsWithRetired(TableName(kind));
    return cli::ListRecords(db, out,
                            {sql, "NAME\tKOMMENTAR\tSTILLGELEGT\n", "(keine)\n", kTextWithRetired},
                            {.json = listing.json, .csv = listing.csv, .filters = listing.filters});
  }
  // Only the bare listing goes through ListRows; a single filter is enough to take the ListRecords
  // path below, even when the output stays a table.
  if (!listing.json && !listing.csv && listing.filters.empty()) {
    return cli::ListRows(
        db, out, {store::StammdatenListing(TableName(kind)), "NAME\tKOMMENTAR\n", "(keine)\n"});
  }
  const std::string sql = store::StammdatenRecords(TableName(kind));
  return cli::ListRecords(db, out, {sql, "NAME\tKOMMENTAR\n", "(keine)\n", kText},
                          {.json = listing.json, .csv = listing.csv, .filters = listing.filters});
}

Status RemoveStammdaten(cli::Context& c, StammdatenKind kind) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string table(TableName(kind));
  auto id = RetireOne(db, table, FindNamed(db, kind, words[0]));
  if (!id) return id.error();
  // Names may repeat, so the short id tells which of the equally named rows was retired.
  cli::Confirm(c.out, table + " entfernt: ", words[0], store::ShortId(*id));
  return Status();
}

Status ChangeStammdaten(cli::Context& c, StammdatenKind kind) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string table(TableName(kind));
  // Field and value are settled before ChangeOne is called, so an unknown field or a refused value
  // touches no row. The column name passed on comes from the entry in kStammdatenFields, not from
  // the typed word.
  auto field = FindField(kStammdatenFields, words[1]);
  if (!field) return field.error();
  auto value = FieldValue(**field, words[2]);
  if (!value) return value.error();
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(db, table, FindNamed(db, kind, words[0]), change);
  if (!id) return id.error();
  // After a rename the row answers to its new name, so that is the one shown: with the words "alt
  // name neu" the line names "neu", with "alt kommentar x" it names "alt".
  cli::Confirm(c.out, table + " geaendert: ", (*field)->name == "name" ? words[2] : words[0],
               store::ShortId(*id));
  return Status();
}

}  // namespace korvane::inventory
