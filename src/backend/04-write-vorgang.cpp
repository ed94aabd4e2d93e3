// The command "vorgang": routing of its subcommands, and booking one
// operation with all its line items in one transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/03-cli.h"
#include "backend/04-vorgang-input.h"
#include "backend/04-write.h"

namespace korvane {

namespace {

// Routes the words after "vorgang" and books new operations. AddVorgang reads all input, parses
// and validates it, resolves the host and seller names to ids, and only then calls Book, which
// opens the transaction. The order matters: validate also fills in the default statuses that the
// rows store, and a refused record or unknown name ends the command before anything is written.
constexpr int kListLimit = 15;

// The column order fixes the bind positions in InsertVorgang, from id at 1 to verkaeufer_id at 7;
// change both together.
constexpr std::string_view kInsertVorgang =
    "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,verkaeufer_id)\n"
    "\t\tVALUES (?,?,?,?,?,?,?)";
constexpr std::string_view kInsertPosition =
    "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,hash)\n"
    "\t\t\tVALUES (?,?,?,?,?,?)";

using OptionalId = std::optional<std::string>;

// The view borrows from id, so the caller's string must live until the statement has run.
std::optional<std::string_view> AsBound(const OptionalId& id) {
  if (!id) return std::nullopt;
  return std::string_view(*id);
}

Status InsertVorgang(Db& db, const std::string& id, const VorgangEingabe& eingabe,
                     const OptionalId& host_id, const OptionalId& verkaeufer_id) {
  auto stmt = db.Prepare(kInsertVorgang);
  if (!stmt) return stmt.error();
  // The first failed bind is kept in st and skips the remaining ones, so its error is what the
  // caller sees.
  Status st = stmt->BindText(1, id);
  if (st.ok()) st = stmt->BindText(2, eingabe.Typ);
  if (st.ok()) st = stmt->BindText(3, eingabe.Dienst);
  if (st.ok()) st = stmt->BindText(4, eingabe.Admin);
  if (st.ok()) st = stmt->BindText(5, eingabe.Status);
  if (st.ok()) st = stmt->BindOptionalText(6, AsBound(host_id));
  if (st.ok()) st = stmt->BindOptionalText(7, AsBound(verkaeufer_id));
  if (!st.ok()) return st;
  return stmt->Run();
}

Status InsertPositionen(Db& db, const std::string& vorgang_id,
                        const std::vector<PositionEingabe>& positionen) {
  // An operation without line items is allowed unless its status is "erfolg", which validate
  // refuses.
  if (positionen.empty()) return Status();
  auto stmt = db.Prepare(kInsertPosition);
  if (!stmt) return stmt.error();
  for (size_t i = 0; i < positionen.size(); ++i) {
    const PositionEingabe& position = positionen[i];
    // The statement is prepared once for all rows, and SQLite accepts new bindings on one that has
    // run only after a reset.
    stmt->Reset();
    Status st = stmt->BindText(1, vorgang_id);
    // Stored order starts at 1, so the first item gets 1, as in the "position 1" of error
    // messages.
    if (st.ok()) st = stmt->BindInt64(2, static_cast<int64_t>(i + 1));
    if (st.ok()) st = stmt->BindText(3, position.Art);
    if (st.ok()) st = stmt->BindText(4, position.Inhalt);
    if (st.ok()) st = stmt->BindText(5, position.Status);
    // A missing hash is stored as NULL, not as empty text.
    if (st.ok()) st = stmt->BindOptionalText(6, nullIf(position.Hash));
    if (st.ok()) st = stmt->Run();
    if (!st.ok()) return st;
  }
  return Status();
}

// Writes the operation and its line items in one transaction: a failure at
// any row leaves the store as it was. Returns the operation's new id.
Result<std::string> Book(Db& db, const VorgangEingabe& eingabe, const OptionalId& host_id,
                         const OptionalId& verkaeufer_id) {
  auto tx = Transaction::Begin(db);
  if (!tx) return Fail(tx.error());
  // Made here and not by the database, so the line items can carry it without a query.
  std::string id = neueID();
  Status st = InsertVorgang(db, id, eingabe, host_id, verkaeufer_id);
  if (st.ok()) st = InsertPositionen(db, id, eingabe.Positionen);
  // Reached only when all rows went in.
  if (st.ok()) st = tx->Commit();
  if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  return id;
}

}  // namespace

Status AddVorgang(Db& db, InStream& in, OutStream& out) {
  auto text = ReadAll(in);
  if (!text) return text.error();
  auto eingabe = ParseVorgangEingabe(*text);
  if (!eingabe) return eingabe.error().Wrap("JSON ungueltig");
  Status st = validate(*eingabe);
  if (!st.ok()) return st;
  // Both look-ups run before the transaction; the host is resolved first.
  auto host_id = resolveID(db, LookupTable::kHost, eingabe->Host);
  // An empty host name is no error: it gives a result without an id, and the row gets NULL.
  if (!host_id) return host_id.error();
  auto verkaeufer_id = resolveID(db, LookupTable::kVerkaeufer, eingabe->Verkaeufer);
  if (!verkaeufer_id) return verkaeufer_id.error();

  auto id = Book(db, *eingabe, *host_id, *verkaeufer_id);
  if (!id) return id.error();
  // The booking stands even when the confirmation cannot be written.
  (void)out.Write("Vorgang gebucht: " + std::string(ShortID(*id)) + " (" +
                  std::to_string(eingabe->Positionen.size()) + " Position(en), status=" +
                  eingabe->Status + ")\n");
  return Status();
}

Status CmdVorgang(Db& db, Words words, InStream& in, OutStream& out) {
  if (words.empty()) return Status::Error("usage: vorgang <add (JSON von stdin) | list | show <id>>");
  const std::string& sub = words[0];
  if (sub == "add") return AddVorgang(db, in, out);
  if (sub == "list") return ListVorgaenge(db, out, kListLimit);
  if (sub == "show") {
    // words still includes "show" itself, so the id is the second word; further words are ignored.
    if (words.size() < 2) return Status::Error("usage: vorgang show <id>");
    return ShowVorgang(db, out, words[1]);
  }
  return Status::Error("unbekannt: vorgang " + sub);
}

}  // namespace korvane
