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
#include "store/ids.h"

namespace korvane::journal {

namespace {

constexpr std::string_view kInsertVorgang =
    "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,verkaeufer_id)\n"
    "\t\tVALUES (?,?,?,?,?,?,?)";
constexpr std::string_view kInsertPosition =
    "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,hash)\n"
    "\t\t\tVALUES (?,?,?,?,?,?)";

using OptionalId = std::optional<std::string>;

std::optional<std::string_view> AsBound(const OptionalId& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

Status InsertVorgang(store::Db& db, const std::string& id, const VorgangInput& input,
                     const OptionalId& host_id, const OptionalId& verkaeufer_id) {
  return store::Run(db, kInsertVorgang,
                    {id, input.typ, input.dienst, input.admin, input.status, AsBound(host_id),
                     AsBound(verkaeufer_id)});
}

Status InsertPositionen(store::Db& db, const std::string& vorgang_id,
                        const std::vector<PositionInput>& positionen) {
  if (positionen.empty()) return Status();
  auto stmt = db.Prepare(kInsertPosition);
  if (!stmt) return stmt.error();
  for (size_t i = 0; i < positionen.size(); ++i) {
    const PositionInput& position = positionen[i];
    stmt->Reset();
    Status st = stmt->BindAll({vorgang_id, static_cast<int64_t>(i + 1), position.art,
                               position.inhalt, position.status, store::NullIf(position.hash)});
    if (st.ok()) st = stmt->Run();
    if (!st.ok()) return st;
  }
  return Status();
}

// Writes the operation and its line items in one transaction: a failure at
// any row leaves the store as it was. Returns the operation's new id.
Result<std::string> Book(store::Db& db, const VorgangInput& input, const OptionalId& host_id,
                         const OptionalId& verkaeufer_id) {
  auto tx = store::Transaction::Begin(db);
  if (!tx) return Fail(tx.error());
  std::string id = store::NewId();
  Status st = InsertVorgang(db, id, input, host_id, verkaeufer_id);
  if (st.ok()) st = InsertPositionen(db, id, input.positionen);
  if (st.ok()) st = tx->Commit();
  if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  return id;
}

// A typo in a key would otherwise book the operation without that field.
// The warning changes nothing, so a failure to write it is ignored.
void WarnUnknown(OutStream& err, const std::vector<UnknownKey>& unknown) {
  std::string lines;
  for (const UnknownKey& key : unknown) {
    lines += "warnung: ";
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

Status AddVorgang(store::Db& db, InStream& in, OutStream& out, OutStream& err) {
  auto text = ReadAll(in);
  if (!text) return text.error();
  std::vector<UnknownKey> unknown;
  auto input = ParseVorgangInput(*text, &unknown);
  if (!input) return input.error().Wrap("JSON ungueltig");
  WarnUnknown(err, unknown);
  Status st = Validate(*input);
  if (!st.ok()) return st;
  // Both look-ups run before the transaction; the host is resolved first.
  auto host_id = store::FindLiveId(db, store::LookupTable::kHost, input->host);
  if (!host_id) return host_id.error();
  auto verkaeufer_id = store::FindLiveId(db, store::LookupTable::kVerkaeufer, input->verkaeufer);
  if (!verkaeufer_id) return verkaeufer_id.error();

  auto id = Book(db, *input, *host_id, *verkaeufer_id);
  if (!id) return id.error();
  cli::Confirm(out, "Vorgang gebucht: ", store::ShortId(*id),
               std::to_string(input->positionen.size()) + " Position(en), status=" + input->status);
  return Status();
}

}  // namespace korvane::journal
