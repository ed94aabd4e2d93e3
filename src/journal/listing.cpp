// The journal's two read-only views: the newest live operations as aligned
// columns, and one operation found by id prefix with its live line items.
#include "journal/listing.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/json_out.h"
#include "base/quote.h"
#include "base/terminal_stream.h"
#include "base/utf8.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "journal/vorgang_prefix.h"
#include "store/change.h"
#include "store/vorgang_queries.h"

namespace korvane::journal {

namespace {

constexpr size_t kListIdChars = 8;
constexpr size_t kInhaltMaxBytes = 60;
constexpr size_t kInhaltCutBytes = 57;
constexpr size_t kHashBytes = 8;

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

// The day bound of a "seit=" or "bis=" word, checked: YYYY-MM-DD, a day
// that the calendar has (no 30th of February).
Result<std::optional<std::string>> DayBound(const cli::FieldFilter& filter) {
  const std::string& day = filter.pattern;
  const bool ok = day.size() == 10 && store::IsStoreTime(day + " 00:00:00", false);
  if (!ok) return Fail(filter.field + " " + Quote(day) + " ungueltig (YYYY-MM-DD)");
  return std::optional<std::string>(day);
}

// Whether an operation names articles or actions: before or after, and in
// a live line item. Only such an operation shows them, so that every other
// shows as it always has.
struct NamedArtikel {
  bool vorgang = false;
  bool positionen = false;
};

Result<NamedArtikel> ReadNamedArtikel(store::Db& db, const std::string& id) {
  auto stmt = db.Prepare(store::kVorgangNamesArtikel, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return NamedArtikel{};
  return NamedArtikel{stmt->ColumnInt64(0) != 0, stmt->ColumnInt64(1) != 0};
}

// The operation's record with its live items; with the names of the
// articles and actions where it names one.
Status ShowVorgangJson(store::Db& db, OutStream& out, const std::string& id) {
  auto named = ReadNamedArtikel(db, id);
  if (!named) return named.error();
  const bool any = named->vorgang || named->positionen;
  const std::string_view items = any ? store::kPositionRecordsWithArtikel : store::kPositionRecords;
  const cli::ExtraMember extras[] = {
      {"positionen", [&](JsonOut& json) { return cli::WriteRecords(db, json, items, {id}); }},
  };
  return cli::WriteRecordById(
      db, out, any ? store::kVorgangRecordWithArtikelById : store::kVorgangRecordById, id,
      "kein Vorgang mit id " + Quote(id), extras);
}

// "  artikel: <before> -> <after>\n" of an operation that names either
// ("-" for none); empty for one that names neither.
Result<std::string> ArtikelLine(store::Db& db, const std::string& id, const OutStream& out) {
  auto stmt = db.Prepare(store::kVorgangArtikel, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row || stmt->ColumnInt64(2) == 0) return std::string();
  std::string line = "  artikel: ";
  AppendValue(line, stmt->ColumnText(0), out);
  line += " -> ";
  AppendValue(line, stmt->ColumnText(1), out);
  line += "\n";
  return line;
}

// An item that names an article or an action: its number, the article and
// the action.
void AppendArtikelColumns(const store::Stmt& row, const OutStream& out, std::string& line) {
  line += "  " + std::to_string(row.ColumnInt64(0)) + "\t";
  AppendValue(line, row.ColumnText(1), out);
  line += "\t";
  AppendValue(line, row.ColumnText(2), out);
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

Status ListVorgaenge(cli::Context& c, int limit) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  static constexpr cli::TextColumn kText[] = {{"id", kListIdChars}, {"typ"},  {"dienst"},
                                              {"status"},           {"host"}, {"erstellt_am", 16}};
  cli::ListingWords listing = cli::ReadListingWords(c.args);
  const bool lang = std::ranges::find(listing.others, kLongWord) != listing.others.end();
  std::optional<std::string> seit, bis;
  std::vector<cli::FieldFilter> filters;
  for (const cli::FieldFilter& filter : listing.filters) {
    if (filter.field != "seit" && filter.field != "bis") {
      filters.push_back(filter);
      continue;
    }
    auto day = DayBound(filter);
    if (!day) return day.error();
    (filter.field == "seit" ? seit : bis) = *day;
  }
  // --lang is this listing's own word, no filter that was mistyped.
  cli::ListingWords others = listing;
  std::erase(others.others, std::string(kLongWord));
  cli::WarnIgnoredWords(others, c.err);
  if (!listing.json && !listing.csv && listing.filters.empty() && !lang && !listing.retired) {
    return cli::ListRows(
        db, out,
        {store::kVorgangListing, "ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN\n", "(keine Vorgaenge)\n"},
        {listing.all ? -1 : limit}, AppendVorgangColumns);
  }
  const size_t shown = listing.all ? static_cast<size_t>(-1) : static_cast<size_t>(limit);
  // Without filters the store stops at the limit itself; with them, only
  // after the rows that pass.
  const int64_t sql_limit = filters.empty() && !listing.all ? limit : -1;
  // --lang adds the admin, --stillgelegte the deletion mark, in that order.
  std::vector<cli::TextColumn> columns(std::begin(kText), std::end(kText));
  std::string header = "ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN";
  if (lang) {
    columns.push_back({"admin"});
    header += "\tADMIN";
  }
  if (listing.retired) {
    columns.push_back({"geloescht_am"});
    header += "\tSTILLGELEGT";
  }
  header += "\n";
  const cli::RecordListing records{
      listing.retired ? store::kVorgangRecordsWithRetired : store::kVorgangRecords, header,
      "(keine Vorgaenge)\n", columns};
  return cli::ListRecords(
      db, out, records,
      {.json = listing.json, .csv = listing.csv, .filters = filters, .limit = shown},
      {store::Param(seit), store::Param(bis), sql_limit});
}

Status ShowVorgang(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  // The listing words do not count as the id.
  const cli::ListingWords listing = cli::ReadListingWords(c.args, false);
  if (listing.others.empty()) return c.Usage();
  // One read transaction: the operation and its items show one state.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto id = FirstVorgang(db, listing.others[0]);
  if (!id) return id.error();
  if (listing.json) return ShowVorgangJson(db, out, *id);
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
  auto line = ArtikelLine(db, v.id, out);
  if (!line) return line.error();
  head += *line;
  Status st = out.Write(head);
  if (!st.ok()) return st;
  bool names = false;  // whether an item names an article or an action
  st = cli::ListRows(db, out, {store::kPositionListing, "  #\tART\tSTATUS\tINHALT\n", ""}, {v.id},
                     [&names](const store::Stmt& row, const OutStream& to, std::string& text) {
                       AppendPositionColumns(row, to, text);
                       names = names || row.ColumnInt64(5) != 0;
                     });
  if (!st.ok() || !names) return st;
  st = out.Write("\n");
  if (!st.ok()) return st;
  return cli::ListRows(db, out, {store::kPositionArtikelListing, "  #\tARTIKEL\tAKTION\n", ""},
                       {v.id}, AppendArtikelColumns);
}

}  // namespace korvane::journal
