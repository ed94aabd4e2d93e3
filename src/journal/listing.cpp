// The journal's two read-only views: the newest live operations as aligned
// columns, and one operation found by id prefix with its live line items.
#include "journal/listing.h"

#include <string>

#include "base/column_writer.h"
#include "base/quote.h"
#include "base/terminal_stream.h"
#include "base/utf8.h"

namespace korvane::journal {

namespace {

constexpr std::string_view kListQuery =
    "SELECT v.id, v.typ, v.dienst, v.status, COALESCE(h.name,'-'),\n"
    "\t\tsubstr(v.erstellt_am,1,16)\n"
    "\t\tFROM vorgang v LEFT JOIN host h ON h.id = v.host_id\n"
    "\t\tWHERE v.geloescht_am IS NULL\n"
    "\t\tORDER BY v.erstellt_am DESC, v.id DESC LIMIT ?";

// LIKE: "%" and "_" in the prefix are wildcards, ASCII letters match in
// either case; of several matches the smallest id is shown.
constexpr std::string_view kShowQuery =
    "SELECT v.id, v.typ, v.dienst, v.status, COALESCE(h.name,'-'), COALESCE(k.name,'-'),\n"
    "\t\tsubstr(v.erstellt_am,1,16)\n"
    "\t\tFROM vorgang v\n"
    "\t\tLEFT JOIN host h ON h.id = v.host_id\n"
    "\t\tLEFT JOIN verkaeufer k ON k.id = v.verkaeufer_id\n"
    "\t\tWHERE v.id LIKE ? AND v.geloescht_am IS NULL\n"
    "\t\tORDER BY v.id LIMIT 1";

constexpr std::string_view kPositionQuery =
    "SELECT reihenfolge, art, status, inhalt, COALESCE(hash,'')\n"
    "\t\tFROM vorgang_position WHERE vorgang_id = ? AND geloescht_am IS NULL\n"
    "\t\tORDER BY reihenfolge";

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

Result<VorgangSummary> FindVorgang(store::Db& db, std::string_view prefix) {
  auto stmt = db.Prepare(kShowQuery);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, std::string(prefix) + "%");
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("kein Vorgang mit id-Praefix " + Quote(prefix));
  const auto text = [&](int column) { return std::string(stmt->ColumnText(column)); };
  return VorgangSummary{text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

Status WritePositionen(store::Db& db, OutStream& out, const std::string& vorgang_id) {
  auto stmt = db.Prepare(kPositionQuery);
  if (!stmt) return stmt.error();
  Status st = stmt->BindText(1, vorgang_id);
  if (!st.ok()) return st;
  ColumnWriter writer(out);
  st = writer.Write("  #\tART\tSTATUS\tINHALT\n");
  if (!st.ok()) return st;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    std::string line = "  " + std::to_string(stmt->ColumnInt64(0)) + "\t";
    AppendValue(line, stmt->ColumnText(1), out);
    line += "\t";
    AppendValue(line, stmt->ColumnText(2), out);
    line += "\t";
    AppendValue(line, InhaltCell(stmt->ColumnText(3), stmt->ColumnText(4)), out);
    line += "\n";
    st = writer.Write(line);
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

}  // namespace

Status ListVorgaenge(store::Db& db, OutStream& out, int limit) {
  auto stmt = db.Prepare(kListQuery);
  if (!stmt) return stmt.error();
  Status st = stmt->BindInt64(1, limit);
  if (!st.ok()) return st;
  ColumnWriter writer(out);
  st = writer.Write("ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN\n");
  if (!st.ok()) return st;
  bool any = false;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    any = true;
    std::string line;
    AppendValue(line, FirstChars(stmt->ColumnText(0), kListIdChars), out);
    for (int column = 1; column < 6; ++column) {
      line += "\t";
      AppendValue(line, stmt->ColumnText(column), out);
    }
    line += "\n";
    st = writer.Write(line);
    if (!st.ok()) return st;
  }
  if (!any) {
    st = writer.Write("(keine Vorgaenge)\n");
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

Status ShowVorgang(store::Db& db, OutStream& out, std::string_view prefix) {
  auto vorgang = FindVorgang(db, prefix);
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
  return WritePositionen(db, out, v.id);
}

}  // namespace korvane::journal
