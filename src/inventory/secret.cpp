// Adding a secret reference, bound to a live host by name or to none, the
// listing of live references, and retiring, rotating and changing one.
#include "inventory/secret.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "cli/stored_words.h"
#include "inventory/change.h"
#include "store/ids.h"
#include "store/secret_queries.h"

namespace korvane::inventory {

namespace {

// The live reference named by the first three words, found inside the
// change's transaction.
auto FindSecret(store::Db& db, cli::Words words) {
  // The finder runs later, when RetireOne or ChangeOne calls it, so db and the strings behind
  // words have to outlive that call. The rows' min_args of 3 or more makes the three indexes
  // valid.
  return [&db, words] { return store::FindLiveSecretId(db, words[0], words[1], words[2]); };
}

// The host is left out, so references of two hosts can print alike; the short id beside the name
// in the messages tells them apart.
std::string Named(cli::Words words) { return words[1] + "/" + words[2]; }

}  // namespace

Status AddSecret(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  // The host is only looked up; the other words are stored.
  Status stored = cli::CheckStoredWords(words, 1, 4);
  if (!stored.ok()) return stored;
  // host_id has two layers: an error, or an optional id that is empty when the reference belongs
  // to no host.
  auto host_id = store::FindLiveId(db, store::LookupTable::kHost, words[0]);
  if (!host_id) return host_id.error();
  const std::string& dienst = words[1];
  const std::string& name = words[2];
  const std::string& speicher = words[3];
  const std::string id = store::NewId();
  std::optional<std::string_view> host_ref;
  // host_ref views the id inside host_id, which therefore has to live until Run is done. Without a
  // host it stays unset and the column gets NULL.
  if (*host_id) host_ref = **host_id;
  Status st =
      store::Run(db,
                 "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,zweck)\n\t\t\t"
                 "VALUES (?,?,?,?,?,?)",
                 {id, host_ref, dienst, name, speicher, store::NullIf(cli::WordAt(words, 4))});
  if (!st.ok()) return st;
  cli::Confirm(c.out, "Secret-Referenz angelegt: ", dienst + "/" + name + " -> " + speicher,
               store::ShortId(id));
  return Status();
}

Status ListSecrets(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  static constexpr cli::TextColumn kText[] = {{"host"},  {"dienst"},   {"name"},
                                              {"zweck"}, {"speicher"}, {"rotiert_am"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {
      {"host"}, {"dienst"}, {"name"}, {"zweck"}, {"speicher"}, {"rotiert_am"}, {"geloescht_am"}};
  const cli::ListingWords listing = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(listing, c.err);
  // Retired references need another query and one more column, so they are handled first, with
  // JSON, CSV and filters passed along.
  if (listing.retired) {
    return cli::ListRecords(db, out,
                            {store::kSecretRecordsWithRetired,
                             "HOST\tDIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\tSTILLGELEGT\n",
                             "(keine Secret-Referenzen)\n", kTextWithRetired},
                            {.json = listing.json, .csv = listing.csv, .filters = listing.filters});
  }
  // The bare listing has its own query through ListRows. One filter, as in "secret list
  // dienst=web", is enough to go on to ListRecords below, so the header and the "keine" line have
  // to match in both calls for the output to look alike.
  if (!listing.json && !listing.csv && listing.filters.empty()) {
    return cli::ListRows(db, out,
                         {store::kSecretListing, "HOST\tDIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n",
                          "(keine Secret-Referenzen)\n"});
  }
  return cli::ListRecords(db, out,
                          {store::kSecretRecords, "HOST\tDIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n",
                           "(keine Secret-Referenzen)\n", kText},
                          {.json = listing.json, .csv = listing.csv, .filters = listing.filters});
}

Status RemoveSecret(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  auto id = RetireOne(db, "secret_ref", FindSecret(db, words));
  if (!id) return id.error();
  cli::Confirm(c.out, "Secret-Referenz entfernt: ", Named(words), store::ShortId(*id));
  return Status();
}

Status RotateSecret(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  std::string zeit(cli::WordAt(words, 3));
  // A missing word reads as empty text, so an empty time and none at all both skip this check and
  // mean now.
  if (!zeit.empty() && !store::IsStoreTime(zeit, false)) {
    std::string message = "zeit ";
    message += Quote(zeit);
    message += " ungueltig (YYYY-MM-DD HH:MM:SS)";
    return Status::Error(std::move(message));
  }
  if (zeit.empty()) {
    auto now = store::StoreNow(db);
    if (!now) return now.error();
    zeit = std::move(*now);
  }
  // Built only here, once zeit has its final value from the argument or from StoreNow.
  const store::ColumnValue change[] = {{"rotiert_am", zeit}};
  auto id = ChangeOne(db, "secret_ref", FindSecret(db, words), change);
  if (!id) return id.error();
  cli::Confirm(c.out, "Secret-Referenz rotiert: ", Named(words) + " am " + zeit,
               store::ShortId(*id));
  return Status();
}

Status ChangeSecret(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  // Field and value are both checked before the change begins, so a wrong word leaves the row as
  // it was.
  auto field = FindField(kSecretFields, words[3]);
  if (!field) return field.error();
  auto value = FieldValue(**field, words[4]);
  if (!value) return value.error();
  // The column name is taken from the kSecretFields entry, not from the typed word.
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(db, "secret_ref", FindSecret(db, words), change);
  if (!id) return id.error();
  cli::Confirm(c.out, "Secret-Referenz geaendert: ", Named(words), store::ShortId(*id));
  return Status();
}

}  // namespace korvane::inventory
