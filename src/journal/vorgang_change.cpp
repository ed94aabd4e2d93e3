// Operation changes: the id prefix resolved to one live operation inside the
// change's transaction, the success gate checked against the live items.
#include "journal/vorgang_change.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "base/quote.h"
#include "cli/confirm.h"
#include "journal/vorgang_input.h"
#include "journal/vorgang_prefix.h"
#include "store/change.h"
#include "store/ids.h"
#include "store/vorgang_queries.h"

namespace korvane::journal {

namespace {

// Whether the operation may carry status once the item `except` (if any)
// is no longer "ok": the success gate, with its message.
Status CheckGate(store::Db& db, const std::string& vorgang_id, std::string_view status,
                 std::optional<std::string_view> except) {
  // Statuses other than "erfolg" pass before any query, so an operation without an "ok" item can
  // still become "laufend" or "fehler".
  if (status != "erfolg") return Status();
  auto stmt = db.Prepare(store::kVorgangGate, {vorgang_id, except});
  if (!stmt) return stmt.error();
  auto row = stmt->Step();
  if (!row) return row.error();
  // Column 1 is read as the number of "ok" items, with except set aside. No row at all passes too:
  // a missing operation is not reported here, so callers must have resolved the id first, in the
  // same transaction.
  if (*row && stmt->ColumnInt64(1) == 0) return Status::Error(std::string(kErfolgGate));
  return Status();
}

// The status the operation carries now.
Result<std::string> StatusOf(store::Db& db, const std::string& vorgang_id) {
  // Uses the gate query for its column 0, the status; nullopt sets no item aside.
  auto stmt = db.Prepare(store::kVorgangGate, {vorgang_id, std::nullopt});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  // The text is copied because stmt ends with this function. No row gives an empty status, which
  // CheckGate lets pass since it is not "erfolg".
  return std::string(*row ? stmt->ColumnText(0) : std::string_view());
}

// Turns an item number into the item's own id, which ChangeStatus needs. The lookup uses nr, while
// word serves only the message: "007" searches for item 7 but is reported as typed.
Result<std::string> FindPosition(store::Db& db, const std::string& vorgang_id, int64_t nr,
                                 std::string_view word) {
  auto stmt = db.Prepare(store::kPositionByNumber, {vorgang_id, nr});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("position " + Quote(word) + " nicht gefunden");
  return std::string(stmt->ColumnText(0));
}

// A line item number as typed: decimal digits only, at least 1.
std::optional<int64_t> ParseNumber(std::string_view word) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Each test stops another kind of input: ec catches empty text, letters at the start and
  // overflow; end catches a tail, as in "3a", where parsing stops after the 3; and the lower bound
  // catches "0" and "-1", since from_chars accepts a minus sign.
  if (ec != std::errc() || end != word.data() + word.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

// Writes the status without checking the word or the gate; both are the caller's duty. The table
// is a literal in both callers, never a user's word.
Status ChangeStatus(store::Db& db, std::string_view table, const std::string& id,
                    std::string_view status) {
  const store::ColumnValue change[] = {{"status", status}};
  auto changed = store::ChangeLiveRows(db, table, "id", id, change);
  // Only an error is passed on; the value of a successful result is dropped, as the callers have
  // looked the id up in the same transaction.
  return changed ? Status() : changed.error();
}

// In one write transaction: finds the one live operation that prefix names
// and runs change (Status(const std::string& id)) on it. Returns its id.
template <class Change>
Result<std::string> ChangeVorgang(store::Db& db, std::string_view prefix, Change&& change) {
  std::string id;
  // Lookup and change share the transaction, so the prefix cannot come to mean another operation
  // between the two. An error from either one ends up in st.
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    auto found = OnlyVorgang(db, prefix);
    if (!found) return found.error();
    id = std::move(*found);
    return change(id);
  });
  // id may already be set when change fails, so st alone decides whether it is returned.
  if (!st.ok()) return Fail(st);
  return id;
}

}  // namespace

Status ChangeVorgangStatus(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  // An empty prefix would name every operation.
  if (words[0].empty()) return c.Usage();
  const std::string& status = words[1];
  Status st = CheckVorgangStatus(status);
  if (!st.ok()) return st;
  auto id = ChangeVorgang(db, words[0], [&](const std::string& vorgang_id) {
    Status gate = CheckGate(db, vorgang_id, status, std::nullopt);
    if (!gate.ok()) return gate;
    return ChangeStatus(db, "vorgang", vorgang_id, status);
  });
  if (!id) return id.error();
  cli::Confirm(c.out, "Vorgang geaendert: ", store::ShortId(*id), "status=" + status);
  return Status();
}

Status ChangePositionStatus(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  if (words[0].empty()) return c.Usage();
  const std::string& status = words[2];
  std::optional<int64_t> nr = ParseNumber(words[1]);
  if (!nr) return Status::Error("position " + Quote(words[1]) + " nicht gefunden");
  Status st = CheckPositionStatus(static_cast<size_t>(*nr), status);
  if (!st.ok()) return st;
  auto id = ChangeVorgang(db, words[0], [&](const std::string& vorgang_id) -> Status {
    auto position = FindPosition(db, vorgang_id, *nr, words[1]);
    if (!position) return position.error();
    if (status != "ok") {
      // An "erfolg" operation must keep at least one "ok" item.
      auto vorgang_status = StatusOf(db, vorgang_id);
      if (!vorgang_status) return vorgang_status.error();
      Status gate = CheckGate(db, vorgang_id, *vorgang_status, *position);
      if (!gate.ok()) return gate;
    }
    return ChangeStatus(db, "vorgang_position", *position, status);
  });
  if (!id) return id.error();
  cli::Confirm(c.out, "Vorgang geaendert: ", store::ShortId(*id),
               "Position " + std::to_string(*nr) + ": " + status);
  return Status();
}

Status RemoveVorgang(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  if (words[0].empty()) return c.Usage();
  int64_t positionen = 0;
  auto id = ChangeVorgang(db, words[0], [&](const std::string& vorgang_id) -> Status {
    auto items = store::RetireLiveRows(db, "vorgang_position", "vorgang_id", vorgang_id);
    if (!items) return items.error();
    positionen = *items;
    auto retired = store::RetireLiveRows(db, "vorgang", "id", vorgang_id);
    return retired ? Status() : retired.error();
  });
  if (!id) return id.error();
  cli::Confirm(c.out, "Vorgang entfernt: ", store::ShortId(*id),
               std::to_string(positionen) + " Position(en)");
  return Status();
}

}  // namespace korvane::journal
