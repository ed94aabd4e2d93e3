// Adding, listing, showing, changing and retiring articles.
#include "inventory/artikel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/quote.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "store/artikel_queries.h"
#include "store/change.h"
#include "store/ids.h"
#include "store/lager_queries.h"

namespace korvane::inventory {

namespace {

// The columns follow the order of kText in ListArtikel, with which this header is passed; change
// both together.
constexpr std::string_view kArtikelHeader =
    "DIENST\tVERSION\tART\tHERSTELLER\tLIEFERANT\tLIZENZ_TYP\tGUELTIG_BIS\n";
constexpr std::string_view kArtikelHeaderWithRetired =
    "DIENST\tVERSION\tART\tHERSTELLER\tLIEFERANT\tLIZENZ_TYP\tGUELTIG_BIS\tSTILLGELEGT\n";
constexpr std::string_view kKeineArtikel = "(keine Artikel)\n";

// The article the words name: the first two are its service and version,
// unless only `after` words follow the first, which is then an id prefix.
Result<std::string> FindAddressed(store::Db& db, cli::Words words, size_t after) {
  // With after 2, three words such as "a1b2 art x" hold an id prefix, while four such as "web 1.2
  // art x" hold service and version. words must not be empty.
  if (words.size() <= after + 1) return store::FindLiveArtikelByIdPrefix(db, words[0]);
  return store::FindLiveArtikel(db, words[0], words[1]);
}

// How many words the address takes (see FindAddressed).
size_t AddressWords(cli::Words words, size_t after) { return words.size() <= after + 1 ? 1 : 2; }

// "<dienst> <version>" of the article id.
Result<std::string> AddressOf(store::Db& db, const std::string& id) {
  // RemoveArtikel and ChangeArtikel call this before they write, so it gives the address as it was
  // before the change.
  auto stmt = db.Prepare(store::kArtikelAddressById, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("kein Artikel mit id " + Quote(id));
  return std::string(stmt->ColumnText(0));
}

// A version is the last word of an address, so it holds no blank.
Status CheckVersion(std::string_view version) {
  // ChangeArtikel relies on this rule when it splits an address at its last blank. An empty
  // version passes here; AddArtikel refuses it beforehand.
  if (version.find(' ') == std::string_view::npos) return Status();
  return Status::Error("version " + Quote(version) + " ungueltig (ohne Leerzeichen)");
}

// An empty day passes, as it stands for no date.
Status CheckDay(std::string_view field, std::string_view day) {
  if (day.empty() || store::IsStoreDate(day)) return Status();
  return Status::Error(std::string(field) + " " + Quote(day) + " ungueltig (YYYY-MM-DD)");
}

// The live article at dienst and version other than id (none: empty id),
// as an error naming it.
Status CheckAddressFree(store::Db& db, std::string_view id, std::string_view dienst,
                        std::string_view version) {
  // The id keeps an article from colliding with itself when its address is set to what it already
  // is. AddArtikel passes an empty id, having no row yet.
  auto stmt = db.Prepare(store::kArtikelOtherLive, {id, dienst, version});
  if (!stmt) return stmt.error();
  auto row = stmt->Step();
  if (!row) return row.error();
  if (!*row) return Status();
  return Status::Error("artikel " + Quote(store::ArtikelAddress(dienst, version)) +
                       " gibt es schon (" + std::string(store::ShortId(stmt->ColumnText(0))) + ")");
}

// Any field but "hersteller" gives the supplier table, so call it only for the two master fields.
store::LookupTable MasterTableOf(std::string_view field) {
  return field == "hersteller" ? store::LookupTable::kHersteller : store::LookupTable::kLieferant;
}

// The view points into the string held by id, which must live until the statement that binds it
// has run.
std::optional<std::string_view> AsBound(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

// A stored item retired with its article, as its confirmation line names it.
struct RetiredItem {
  // Owned strings, as the items are printed after the statement that read them is gone.
  std::string id;
  std::string hash;
};

// RemoveArtikel calls this before it retires the rows, while the items are still live. An article
// without items gives an empty list, not an error.
Result<std::vector<RetiredItem>> LiveItemsOf(store::Db& db, const std::string& artikel_id) {
  auto stmt = db.Prepare(store::kLagerKeysOfArtikel, {artikel_id});
  if (!stmt) return Fail(stmt.error());
  std::vector<RetiredItem> items;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return items;
    items.push_back({std::string(stmt->ColumnText(0)), std::string(stmt->ColumnText(1))});
  }
}

}  // namespace

// The first three words must be there, as they are read by index; words 3 to 6 are manufacturer,
// supplier, licence type and end date, and may be missing, since WordAt then gives an empty text.
Status AddArtikel(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string& dienst = words[0];
  const std::string& version = words[1];
  const std::string& art = words[2];
  if (dienst.empty() || version.empty() || art.empty())
    return Status::Error("dienst, version und art sind Pflicht");
  Status st = CheckVersion(version);
  if (st.ok()) st = CheckDay("gueltig_bis", cli::WordAt(words, 6));
  if (!st.ok()) return st;
  // Made outside the transaction body because the confirmation line needs it too.
  const std::string id = store::NewId();
  // The lookups, the check for a free address and the INSERT share one write transaction, so no
  // other writer can take the address between check and insert. A failed lookup returns before
  // anything is inserted.
  st = store::InWriteTransaction(db, [&]() -> Status {
    auto hersteller = store::FindLiveId(db, store::LookupTable::kHersteller, cli::WordAt(words, 3));
    if (!hersteller) return hersteller.error();
    auto lieferant = store::FindLiveId(db, store::LookupTable::kLieferant, cli::WordAt(words, 4));
    if (!lieferant) return lieferant.error();
    Status free = CheckAddressFree(db, "", dienst, version);
    if (!free.ok()) return free;
    return store::Run(db,
                      "INSERT INTO artikel (id,dienst,version,art,hersteller_id,lieferant_id,"
                      "lizenz_typ,gueltig_bis)\n\t\t\tVALUES (?,?,?,?,?,?,?,?)",
                      {id, dienst, version, art, AsBound(*hersteller), AsBound(*lieferant),
                       store::NullIf(cli::WordAt(words, 5)), store::NullIf(cli::WordAt(words, 6))});
  });
  if (!st.ok()) return st;
  // Printed only once the transaction has succeeded, so a confirmed article is a stored one.
  cli::Confirm(c.out, "Artikel angelegt: ", store::ArtikelAddress(dienst, version),
               store::ShortId(id));
  return Status();
}

Status ListArtikel(cli::Context& c) {
  // The keys stand in the order of the header's columns; the second table adds the retirement time
  // as its last column, as the longer header does.
  static constexpr cli::TextColumn kText[] = {{"dienst"},     {"version"},   {"art"},
                                              {"hersteller"}, {"lieferant"}, {"lizenz_typ"},
                                              {"gueltig_bis"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {
      {"dienst"},    {"version"},    {"art"},         {"hersteller"},
      {"lieferant"}, {"lizenz_typ"}, {"gueltig_bis"}, {"geloescht_am"}};
  const cli::ListingWords words = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(words, c.err);
  // Both variants are handed over, each with its own query, header and columns; the listing words
  // decide which is used.
  return cli::ListPlainOrRecords(c.store(), c.out, words, store::kArtikelListing,
                                 {store::kArtikelRecords, kArtikelHeader, kKeineArtikel, kText},
                                 {store::kArtikelRecordsWithRetired, kArtikelHeaderWithRetired,
                                  kKeineArtikel, kTextWithRetired});
}

Status ShowArtikel(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  // The listing words do not count as the address.
  const cli::ListingWords listing = cli::ReadListingWords(c.args, false);
  // Tested before FindAddressed, which reads the first word unconditionally. Words that only steer
  // the listing leave no address here.
  if (listing.others.empty()) return c.Usage();
  // One read transaction: the blocks show one state of the store.
  auto tx = store::Transaction::Begin(db);
  // tx stays open until the function returns, so the address lookup and all the output read the
  // same state.
  if (!tx) return tx.error();
  // Nothing follows the address here: one word is an id prefix, two or more are service and
  // version.
  auto id = FindAddressed(db, listing.others, 0);
  if (!id) return id.error();
  if (listing.json) {
    // The callback refers to db and id of this function and adds the stored items as the member
    // "lager" of the article's record.
    const cli::ExtraMember extras[] = {
        {"lager",
         [&](JsonOut& json) {
           return cli::WriteRecords(db, json, store::kLagerRecordsOfArtikel, {*id});
         }},
    };
    return cli::WriteRecordById(db, out, store::kArtikelRecordById, *id,
                                "kein Artikel mit id " + Quote(*id), extras);
  }
  const cli::Listing blocks[] = {
      {store::kArtikelFields, "", ""},
      {store::kLagerOfArtikel, "ID\tSPEICHER_ART\tHASH\tGROESSE\tVERWEIS\n",
       "(keine Lagereintraege)\n"},
  };
  // The one id is bound for both blocks, so each query takes the article id as its parameter.
  return cli::ListBlocks(db, out, blocks, {*id});
}

Status ChangeArtikel(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  // At least three words (the row's min_args): a field and a value follow
  // either form of the address.
  const size_t skip = AddressWords(words, 2);
  // For "a1b2 art x" skip is 1 and the field is words[1]; for "web 1.2 art x" skip is 2 and the
  // field is words[2].
  const std::string& feld = words[skip];
  const std::string& wert = words[skip + 1];
  auto field = FindField(kArtikelFields, feld);
  if (!field) return field.error();
  // Used as the bound value for plain columns; for a manufacturer or supplier the id found by name
  // takes its place.
  auto value = FieldValue(**field, wert);
  if (!value) return value.error();
  const std::string_view name = (*field)->name;
  Status st;
  // These checks need only the words, so a bad version or date is refused before any row is looked
  // up.
  if (name == "version") st = CheckVersion(wert);
  if (name == "gueltig_bis") st = CheckDay(name, wert);
  if (!st.ok()) return st;
  const bool master = name == "hersteller" || name == "lieferant";
  std::string address;
  std::optional<std::string> master_id;
  // Finds the row and also fills address and master_id, which the change below and the
  // confirmation use. It therefore has to run before the change callback, which receives the id it
  // returns.
  auto find = [&]() -> Result<std::string> {
    auto found = FindAddressed(db, words, 2);
    if (!found) return found;
    auto before = AddressOf(db, *found);
    if (!before) return Fail(before.error());
    address = std::move(*before);
    if (master) {
      // The value is a name, while the article's column holds the id of the named record.
      auto named = store::FindLiveId(db, MasterTableOf(name), wert);
      if (!named) return Fail(named.error());
      master_id = std::move(*named);
    } else if (name == "dienst" || name == "version") {
      // The last blank is the border, since a service may hold blanks and a version may not: "My
      // Service 1.2" splits at 10 into "My Service" and "1.2".
      const size_t blank = address.rfind(' ');
      std::string dienst = address.substr(0, blank);
      std::string version = address.substr(blank + 1);
      (name == "dienst" ? dienst : version) = wert;
      // Only one half of the address changes, so the new pair is checked with the other half as
      // stored.
      Status free = CheckAddressFree(db, *found, dienst, version);
      if (!free.ok()) return Fail(free);
      // The confirmation then names the article by its new address; for other fields it stays the
      // one read above.
      address = store::ArtikelAddress(dienst, version);
    }
    return found;
  };
  // "hersteller" becomes the column "hersteller_id"; other field names are column names already.
  const std::string column = master ? std::string(name) + "_id" : std::string(name);
  auto id = InFoundRow(db, find, [&](const std::string& found) {
    // master_id is read when this callback runs, after find has set it; without an id the column
    // is bound to nullopt.
    const store::ColumnValue change[] = {{column, master ? AsBound(master_id) : *value}};
    return store::ChangeLiveRows(db, "artikel", "id", found, change);
  });
  if (!id) return id.error();
  cli::Confirm(c.out, "Artikel geaendert: ", address, store::ShortId(*id));
  return Status();
}

// Address and items are read first and kept outside the transaction body, because the lines naming
// them are printed after the rows are retired.
Status RemoveArtikel(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  std::string id;
  std::string address;
  std::vector<RetiredItem> items;
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    auto found = FindAddressed(db, words, 0);
    if (!found) return found.error();
    id = std::move(*found);
    auto named = AddressOf(db, id);
    if (!named) return named.error();
    address = std::move(*named);
    // Read in the same transaction as the retirement, so the items reported are those held at that
    // moment.
    auto listed = LiveItemsOf(db, id);
    if (!listed) return listed.error();
    items = std::move(*listed);
    // A stored item must not outlive its article: one change time for all.
    const store::LiveRows retired[] = {{"artikel", "id", id}, {"lager", "artikel_id", id}};
    return store::RetireTogether(db, retired);
  });
  // On failure nothing is printed, so no line claims a removal that did not happen.
  if (!st.ok()) return st;
  cli::Confirm(c.out, "Artikel entfernt: ", address, store::ShortId(id));
  for (const RetiredItem& item : items) {
    // The first 16 characters of the hash name the item; a shorter hash is shown whole.
    cli::Confirm(c.out, "Lagereintrag entfernt: ", item.hash.substr(0, 16),
                 store::ShortId(item.id));
  }
  return Status();
}

}  // namespace korvane::inventory
