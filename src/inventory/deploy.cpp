// Adding, listing, changing and retiring actions.
#include "inventory/deploy.h"

#include <string>

#include "base/quote.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "store/deploy_queries.h"
#include "store/ids.h"

namespace korvane::inventory {

namespace {

// Carries out the deploy commands against the store and prints their confirmations. Each change
// runs in one write transaction that looks up the live action and then writes; the confirmation
// follows only once that transaction has succeeded. Adding runs its own insert, while changing and
// retiring hand ChangeOne and RetireOne a lookup as their find step. Adding and renaming share
// CheckAktionFree, which keeps a text unique among live actions.
constexpr std::string_view kDeployHeader = "AKTION\tBESCHREIBUNG\n";
constexpr std::string_view kDeployHeaderWithRetired = "AKTION\tBESCHREIBUNG\tSTILLGELEGT\n";
constexpr std::string_view kKeineAktionen = "(keine Aktionen)\n";

// The live action of the text aktion other than the row id, as an error
// naming it.
Status CheckAktionFree(store::Db& db, std::string_view id, std::string_view aktion) {
  auto other = store::LookupLiveDeploy(db, aktion);
  if (!other) return other.error();
  // The row's own id is let through: setting "apt upgrade" to "apt upgrade" again finds the same
  // row, which is no conflict.
  if (!*other || **other == id) return Status();
  return Status::Error("deploy " + Quote(aktion) + " gibt es schon (" +
                       std::string(store::ShortId(**other)) + ")");
}

}  // namespace

Status AddDeploy(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string& aktion = words[0];
  if (aktion.empty()) return Status::Error("aktion ist Pflicht");
  const std::string id = store::NewId();
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    // This check belongs inside the transaction, so that no other writer can take the text between
    // the check and the insert.
    Status free = CheckAktionFree(db, "", aktion);
    if (!free.ok()) return free;
    return store::Run(db, "INSERT INTO deploy (id,aktion,beschreibung) VALUES (?,?,?)",
                      {id, aktion, store::NullIf(cli::WordAt(words, 1))});
  });
  if (!st.ok()) return st;
  cli::Confirm(c.out, "Aktion angelegt: ", aktion, store::ShortId(id));
  return Status();
}

Status ListDeploy(cli::Context& c) {
  // Both column lists keep the order of their headers; geloescht_am stands under STILLGELEGT.
  static constexpr cli::TextColumn kText[] = {{"aktion"}, {"beschreibung"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {
      {"aktion"}, {"beschreibung"}, {"geloescht_am"}};
  const cli::ListingWords words = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(words, c.err);
  return cli::ListPlainOrRecords(c.store(), c.out, words, store::kDeployListing,
                                 {store::kDeployRecords, kDeployHeader, kKeineAktionen, kText},
                                 {store::kDeployRecordsWithRetired, kDeployHeaderWithRetired,
                                  kKeineAktionen, kTextWithRetired});
}

Status RemoveDeploy(cli::Context& c) {
  store::Db& db = c.store();
  const std::string& aktion = c.args[0];
  auto id = RetireOne(db, "deploy", [&] { return store::FindLiveDeploy(db, aktion); });
  if (!id) return id.error();
  cli::Confirm(c.out, "Aktion entfernt: ", aktion, store::ShortId(*id));
  return Status();
}

Status ChangeDeploy(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  auto field = FindField(kDeployFields, words[1]);
  if (!field) return field.error();
  // An unknown field or an unusable value is refused here, before a transaction is opened.
  auto value = FieldValue(**field, words[2]);
  if (!value) return value.error();
  const bool rename = (*field)->name == "aktion";
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(
      db, "deploy",
      [&]() -> Result<std::string> {
        auto found = store::FindLiveDeploy(db, words[0]);
        // A failed lookup is passed on with its own error, and a new beschreibung needs no check,
        // since only the text must be unique.
        if (!found || !rename) return found;
        Status free = CheckAktionFree(db, *found, words[2]);
        if (!free.ok()) return Fail(free);
        return found;
      },
      change);
  if (!id) return id.error();
  // After a rename the row is found by its new text, so that is the one confirmed.
  cli::Confirm(c.out, "Aktion geaendert: ", rename ? words[2] : words[0], store::ShortId(*id));
  return Status();
}

}  // namespace korvane::inventory
