// The journal's two read-only views: the newest live operations as aligned
// columns, and one operation found by id prefix with its live line items.
#include "journal/listing.h"

#include <string>

#include "base/quote.h"
#include "base/terminal_stream.h"
#include "base/utf8.h"
#include "journal/vorgang_prefix.h"
#include "store/listing.h"
#include "store/vorgang_queries.h"

namespace korvane::journal {

namespace {

constexpr size_t kListIdChars = 8;
constexpr size_t kInhaltMaxBytes = 60;
constexpr size_t kInhaltCutBytes = 57;
constexpr size_t kHashBytes = 8;

// The first count characters of text (all of it when it is shorter).
std::string_view FirstChars(std::string_view text, size_t count) {
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < text.size(); ++n) pos += DecodeRune(text, pos).size;
  return text.substr(0, pos);
}

// The INHALT cell: long contents cut, the hash's beginning behind. Cuts fall
// on character boundaries so that no character is split.
std::string InhaltCell(std::string_view inhalt, std::string_view hash) {
  std::string cell;
  if (inhalt.size() > kInhaltMaxBytes) {
    cell = CutAtCharBoundary(inhalt, kInhaltCutBytes);
    cell += "...";
  } else {
    cell = inhalt;
  }
  if (!hash.empty()) {
    cell += "  [";
    cell += CutAtCharBoundary(hash, kHashBytes);
    cell += "\u2026]";
  }
  return cell;
}

struct VorgangSummary {
  std::string id, typ, dienst, status, host, verkaeufer, wann;
};

Result<VorgangSummary> ReadVorgang(store::Db& db, const std::string& id) {
  auto stmt = db.Prepare(store::kVorgangById, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("kein Vorgang mit id " + Quote(id));
  const auto text = [&](int column) { return std::string(stmt->ColumnText(column)); };
  return VorgangSummary{text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

// A listed operation: the id's beginning, then every other column.
void AppendVorgangColumns(const store::Stmt& row, const OutStream& out, std::string& line) {
  AppendValue(line, FirstChars(row.ColumnText(0), kListIdChars), out);
  for (int column = 1; column < row.ColumnCount(); ++column) {
    line += '\t';
    AppendValue(line, row.ColumnText(column), out);
  }
}

// An item: its number, kind, status and the INHALT cell.
void AppendPositionColumns(const store::Stmt& row, const OutStream& out, std::string& line) {
  line += "  " + std::to_string(row.ColumnInt64(0)) + "\t";
  AppendValue(line, row.ColumnText(1), out);
  line += "\t";
  AppendValue(line, row.ColumnText(2), out);
  line += "\t";
  AppendValue(line, InhaltCell(row.ColumnText(3), row.ColumnText(4)), out);
}

}  // namespace

Status ListVorgaenge(store::Db& db, OutStream& out, int limit) {
  return store::ListRows(
      db, out,
      {store::kVorgangListing, "ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN\n", "(keine Vorgaenge)\n"},
      {limit}, AppendVorgangColumns);
}

Status ShowVorgang(store::Db& db, OutStream& out, std::string_view prefix) {
  // One read transaction: the operation and its items show one state.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto id = FirstVorgang(db, prefix);
  if (!id) return id.error();
  auto vorgang = ReadVorgang(db, *id);
  if (!vorgang) return vorgang.error();
  const VorgangSummary& v = *vorgang;
  std::string head = "Vorgang ";
  AppendValue(head, v.id, out);
  head += "\n  ";
  AppendValue(head, v.typ, out);
  head += " / ";
  AppendValue(head, v.dienst, out);
  head += "  auf ";
  AppendValue(head, v.host, out);
  head += "  von ";
  AppendValue(head, v.verkaeufer, out);
  head += "  -> ";
  AppendValue(head, v.status, out);
  head += "  (";
  AppendValue(head, v.wann, out);
  head += ")\n";
  Status st = out.Write(head);
  if (!st.ok()) return st;
  return store::ListRows(db, out, {store::kPositionListing, "  #\tART\tSTATUS\tINHALT\n", ""},
                         {v.id}, AppendPositionColumns);
}

}  // namespace korvane::journal
