// Booking an operation: look-ups before, all rows inside one transaction.
#include "journal/booking.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/quote.h"
#include "cli/confirm.h"
#include "journal/vorgang_input.h"
#include "journal/vorgang_reader.h"
#include "store/artikel_queries.h"
#include "store/deploy_queries.h"
#include "store/ids.h"

namespace korvane::journal {

namespace {

// The nine columns are bound by position: their order must match the value list in InsertVorgang.
constexpr std::string_view kInsertVorgang =
    "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,verkaeufer_id,von_artikel_id,"
    "nach_artikel_id)\n"
    "\t\tVALUES (?,?,?,?,?,?,?,?,?)";
// Eight columns, bound by position in InsertPositionen; a column added here needs its value at the
// same place there.
constexpr std::string_view kInsertPosition =
    "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,hash,artikel_id,"
    "aktion_id)\n"
    "\t\t\tVALUES (?,?,?,?,?,?,?,?)";

using OptionalId = std::optional<std::string>;

// An id that is absent stays absent. Otherwise the result is a view into id's own string, so id
// must live until the statement has run.
std::optional<std::string_view> AsBound(const OptionalId& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

// Writes one row per line item with a single prepared statement. REQUIRES: refs.positionen has an
// entry for each item, at the same index. A failure returns at once and leaves the rows already
// written to the caller's transaction.
Status InsertPositionen(store::Db& db, const std::string& vorgang_id,
                        const std::vector<PositionInput>& positionen, const VorgangRefs& refs) {
  if (positionen.empty()) return Status();
  auto stmt = db.Prepare(kInsertPosition);
  if (!stmt) return stmt.error();
  for (size_t i = 0; i < positionen.size(); ++i) {
    const PositionInput& position = positionen[i];
    const VorgangRefs::Position& named = refs.positionen[i];
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
    // round starts with a reset; on the first round it has no effect.
    stmt->Reset();
    // reihenfolge counts from 1 while i counts from 0: the item at index 0 is stored as 1.
    Status st = stmt->BindAll({vorgang_id, static_cast<int64_t>(i + 1), position.art,
                               position.inhalt, position.status, store::NullIf(position.hash),
                               AsBound(named.artikel_id), AsBound(named.aktion_id)});
    if (st.ok()) st = stmt->Run();
    if (!st.ok()) return st;
  }
  return Status();
}

// Writes the operation and its line items in one transaction: a failure at
// any row leaves the store as it was. Returns the operation's new id.
Result<std::string> Book(store::Db& db, const VorgangInput& input, const VorgangRefs& refs) {
  auto tx = store::Transaction::Begin(db);
  if (!tx) return Fail(tx.error());
  auto id = InsertVorgang(db, input, refs);
  if (!id) return id;
  Status st = tx->Commit();
  if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  return id;
}

// Puts the line item's number, counted from 1, before the lookup's message: a failure at index 1
// begins with "position 2: ".
Status PositionFailure(size_t n, const Status& st) {
  return Status::Error("position " + std::to_string(n) + ": " + st.message());
}

// A typo in a key would otherwise book the operation without that field.
// The warning changes nothing, so a failure to write it is ignored.
void WarnUnknown(OutStream& err, const std::vector<UnknownKey>& unknown) {
  // The lines are gathered into one text and written at once. A key "stauts" in the second line
  // item, with the suggestion "status", gives: warnung: position 2: unbekannter Schluessel
  // "stauts" ignoriert (meinten Sie "status"?).
  std::string lines;
  for (const UnknownKey& key : unknown) {
    lines += "warnung: ";
    // Position 0 marks a key outside the line items, which gets no number.
    if (key.position > 0) {
      lines += "position ";
      lines += std::to_string(key.position);
      lines += ": ";
    }
    lines += "unbekannter Schluessel ";
    lines += Quote(key.key);
    lines += " ignoriert";
    if (!key.suggestion.empty()) {
      lines += " (meinten Sie ";
      lines += Quote(key.suggestion);
      lines += "?)";
    }
    lines += '\n';
  }
  if (!lines.empty()) (void)err.Write(lines);
}

}  // namespace

// Each step needs the one before it: the text is parsed, the input checked, its names resolved to
// ids, and only then is anything written. The confirmation comes after Book has committed, so it
// never announces an operation that was rolled back.
Status AddVorgang(store::Db& db, InStream& in, OutStream& out, OutStream& err) {
  auto text = ReadAll(in);
  if (!text) return text.error();
  std::vector<UnknownKey> unknown;
  auto input = ParseVorgangInput(*text, &unknown);
  if (!input) return input.error().Wrap("JSON ungueltig");
  // Warned before Validate runs: when a misspelled key leaves a field unset and the check refuses
  // the input, the warning that explains it is already out.
  WarnUnknown(err, unknown);
  Status st = Validate(*input);
  if (!st.ok()) return st;
  // The look-ups run before the transaction; the host is resolved first.
  auto refs = ResolveVorgangNames(db, *input);
  if (!refs) return refs.error();
  auto id = Book(db, *input, *refs);
  if (!id) return id.error();
  cli::Confirm(out, "Vorgang gebucht: ", store::ShortId(*id),
               std::to_string(input->positionen.size()) + " Position(en), status=" + input->status);
  return Status();
}

// Only reads, and stops at the first failure, so a wrong host hides a wrong seller until the host
// is corrected. BucheVorgaenge calls it with no host set and fills in host_id itself for each
// operation.
Result<VorgangRefs> ResolveVorgangNames(store::Db& db, const VorgangInput& input) {
  VorgangRefs refs;
  auto host_id = store::FindLiveId(db, store::LookupTable::kHost, input.host);
  if (!host_id) return Fail(host_id.error());
  refs.host_id = std::move(*host_id);
  auto verkaeufer_id = store::FindLiveId(db, store::LookupTable::kVerkaeufer, input.verkaeufer);
  if (!verkaeufer_id) return Fail(verkaeufer_id.error());
  refs.verkaeufer_id = std::move(*verkaeufer_id);
  auto von = store::FindOptionalArtikelRef(db, input.von_artikel);
  if (!von) return Fail(von.error());
  refs.von_artikel_id = std::move(*von);
  auto nach = store::FindOptionalArtikelRef(db, input.nach_artikel);
  if (!nach) return Fail(nach.error());
  refs.nach_artikel_id = std::move(*nach);
  for (size_t i = 0; i < input.positionen.size(); ++i) {
    const PositionInput& position = input.positionen[i];
    auto artikel = store::FindOptionalArtikelRef(db, position.artikel);
    if (!artikel) return Fail(PositionFailure(i + 1, artikel.error()));
    auto aktion = store::FindOptionalDeploy(db, position.aktion);
    if (!aktion) return Fail(PositionFailure(i + 1, aktion.error()));
    // Added even when the item names neither article nor action: InsertPositionen finds the ids by
    // index, and a skipped entry would shift the ids of the items after it.
    refs.positionen.push_back({std::move(*artikel), std::move(*aktion)});
  }
  return refs;
}

// Opens no transaction itself, which lets Book write one operation and BucheVorgaenge several
// under a single commit. The host is taken from refs.host_id; input.host is not stored.
Result<std::string> InsertVorgang(store::Db& db, const VorgangInput& input,
                                  const VorgangRefs& refs) {
  // A new id for each call, so the same input can be written again for another host.
  std::string id = store::NewId();
  Status st = store::Run(
      db, kInsertVorgang,
      {id, input.typ, input.dienst, input.admin, input.status, AsBound(refs.host_id),
       AsBound(refs.verkaeufer_id), AsBound(refs.von_artikel_id), AsBound(refs.nach_artikel_id)});
  // The operation's row goes first because the line items refer to its id. If an item fails, that
  // row is already written and only the caller's rollback removes it.
  if (st.ok()) st = InsertPositionen(db, id, input.positionen, refs);
  if (!st.ok()) return Fail(st);
  return id;
}

}  // namespace korvane::journal
