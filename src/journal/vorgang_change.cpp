// Operation changes: the id prefix resolved to one live operation inside the
// change's transaction, the success gate checked against the live items.
#include "journal/vorgang_change.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "base/quote.h"
#include "journal/vorgang_input.h"
#include "store/change.h"
#include "store/ids.h"

namespace korvane::journal {

namespace {

// LIKE, as "vorgang show" matches: "%" and "_" are wildcards, ASCII letters
// match in either case.
constexpr std::string_view kMatchQuery =
    "SELECT count(*), min(id) FROM vorgang WHERE id LIKE ? AND geloescht_am IS NULL";

// The operation's status and its live "ok" items, one item (?2) left out.
constexpr std::string_view kGateQuery =
    "SELECT v.status, (SELECT count(*) FROM vorgang_position p\n"
    "\t\tWHERE p.vorgang_id = v.id AND p.geloescht_am IS NULL AND p.status = 'ok'\n"
    "\t\tAND p.id IS NOT ?2) FROM vorgang v WHERE v.id = ?1";

// Of several live items with one number (possible only through imports),
// the one with the smallest id.
constexpr std::string_view kFindPosition =
    "SELECT id FROM vorgang_position\n"
    "\t\tWHERE vorgang_id = ? AND reihenfolge = ? AND geloescht_am IS NULL ORDER BY id LIMIT 1";

// The id of the one live operation whose id begins with prefix.
Result<std::string> FindOneVorgang(store::Db& db, std::string_view prefix) {
  auto stmt = db.Prepare(kMatchQuery);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, std::string(prefix) + "%");
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  const int64_t matches = *row ? stmt->ColumnInt64(0) : 0;
  if (matches == 0) return Fail("kein Vorgang mit id-Praefix " + Quote(prefix));
  if (matches > 1) {
    std::string message = "Vorgang ";
    message += Quote(prefix);
    message += " mehrdeutig: ";
    message += std::to_string(matches);
    message += " Treffer";
    return Fail(std::move(message));
  }
  return std::string(stmt->ColumnText(1));
}

// Whether the operation may carry status once the item `except` (if any)
// is no longer "ok": the success gate, with its message.
Status CheckGate(store::Db& db, const std::string& vorgang_id, std::string_view status,
                 std::optional<std::string_view> except) {
  if (status != "erfolg") return Status();
  auto stmt = db.Prepare(kGateQuery);
  if (!stmt) return stmt.error();
  Status st = stmt->BindText(1, vorgang_id);
  if (st.ok()) st = stmt->BindOptionalText(2, except);
  if (!st.ok()) return st;
  auto row = stmt->Step();
  if (!row) return row.error();
  if (*row && stmt->ColumnInt64(1) == 0) return Status::Error(std::string(kErfolgGate));
  return Status();
}

// The status the operation carries now.
Result<std::string> StatusOf(store::Db& db, const std::string& vorgang_id) {
  auto stmt = db.Prepare(kGateQuery);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, vorgang_id);
  if (st.ok()) st = stmt->BindNull(2);
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return std::string(*row ? stmt->ColumnText(0) : std::string_view());
}

Result<std::string> FindPosition(store::Db& db, const std::string& vorgang_id, int64_t nr,
                                 std::string_view word) {
  auto stmt = db.Prepare(kFindPosition);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, vorgang_id);
  if (st.ok()) st = stmt->BindInt64(2, nr);
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("position " + Quote(word) + " nicht gefunden");
  return std::string(stmt->ColumnText(0));
}

// A line item number as typed: decimal digits only, at least 1.
std::optional<int64_t> ParseNumber(std::string_view word) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

Status ChangeStatus(store::Db& db, std::string_view table, const std::string& id,
                    std::string_view status) {
  const store::ColumnValue change[] = {{"status", status}};
  auto changed = store::ChangeLiveRows(db, table, "id", id, change);
  return changed ? Status() : changed.error();
}

// In one write transaction: finds the one live operation that prefix names
// and runs change (Status(const std::string& id)) on it. Returns its id.
template <class Change>
Result<std::string> ChangeVorgang(store::Db& db, std::string_view prefix, Change&& change) {
  std::string id;
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    auto found = FindOneVorgang(db, prefix);
    if (!found) return found.error();
    id = std::move(*found);
    return change(id);
  });
  if (!st.ok()) return Fail(st);
  return id;
}

void Confirm(OutStream& out, std::string_view id, std::string_view what, std::string_view detail) {
  std::string line = "Vorgang ";
  line += what;
  line += ": ";
  line += store::ShortId(id);
  line += " (";
  line += detail;
  line += ")\n";
  // The change is committed; a lost confirmation line does not undo it.
  (void)out.Write(line);
}

}  // namespace

Status ChangeVorgangStatus(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 2 || words[0].empty()) return Status::Error("usage: vorgang status <id> <status>");
  const std::string& status = words[1];
  Status st = CheckVorgangStatus(status);
  if (!st.ok()) return st;
  auto id = ChangeVorgang(db, words[0], [&](const std::string& vorgang_id) {
    Status gate = CheckGate(db, vorgang_id, status, std::nullopt);
    if (!gate.ok()) return gate;
    return ChangeStatus(db, "vorgang", vorgang_id, status);
  });
  if (!id) return id.error();
  Confirm(out, *id, "geaendert", "status=" + status);
  return Status();
}

Status ChangePositionStatus(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 3 || words[0].empty()) {
    return Status::Error("usage: vorgang position <id> <nr> <status>");
  }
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
  Confirm(out, *id, "geaendert", "Position " + std::to_string(*nr) + ": " + status);
  return Status();
}

Status RemoveVorgang(store::Db& db, Words words, OutStream& out) {
  if (words.empty() || words[0].empty()) return Status::Error("usage: vorgang rm <id>");
  int64_t positionen = 0;
  auto id = ChangeVorgang(db, words[0], [&](const std::string& vorgang_id) -> Status {
    auto items = store::RetireLiveRows(db, "vorgang_position", "vorgang_id", vorgang_id);
    if (!items) return items.error();
    positionen = *items;
    auto retired = store::RetireLiveRows(db, "vorgang", "id", vorgang_id);
    return retired ? Status() : retired.error();
  });
  if (!id) return id.error();
  Confirm(out, *id, "entfernt", std::to_string(positionen) + " Position(en)");
  return Status();
}

}  // namespace korvane::journal
