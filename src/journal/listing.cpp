// The journal's two read-only views: the newest live operations as aligned
// columns, and one operation found by id prefix with its live line items.
#include "journal/listing.h"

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

// The day bound of a "seit=" or "bis=" word, checked: YYYY-MM-DD.
Result<std::optional<std::string>> DayBound(const cli::FieldFilter& filter) {
  const std::string& day = filter.pattern;
  bool ok = day.size() == 10 && day[4] == '-' && day[7] == '-';
  for (size_t i = 0; ok && i < day.size(); ++i) {
    if (i != 4 && i != 7 && (day[i] < '0' || day[i] > '9')) ok = false;
  }
  if (ok) {
    const int month = std::stoi(day.substr(5, 2));
    const int dom = std::stoi(day.substr(8, 2));
    ok = month >= 1 && month <= 12 && dom >= 1 && dom <= 31;
  }
  if (!ok) return Fail(filter.field + " " + Quote(day) + " ungueltig (YYYY-MM-DD)");
  return std::optional<std::string>(day);
}

// The operation's record with its live items.
Status ShowVorgangJson(store::Db& db, OutStream& out, const std::string& id) {
  const cli::ExtraMember extras[] = {
      {"positionen",
       [&](JsonOut& json) { return cli::WriteRecords(db, json, store::kPositionRecords, {id}); }},
  };
  return cli::WriteRecordById(db, out, store::kVorgangRecordById, id,
                              "kein Vorgang mit id " + Quote(id), extras);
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
  cli::WarnIgnoredWords(listing, c.err);
  if (!listing.json && !listing.csv && listing.filters.empty()) {
    return cli::ListRows(
        db, out,
        {store::kVorgangListing, "ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN\n", "(keine Vorgaenge)\n"},
        {listing.all ? -1 : limit}, AppendVorgangColumns);
  }
  const size_t shown = listing.all ? static_cast<size_t>(-1) : static_cast<size_t>(limit);
  // Without filters the store stops at the limit itself; with them, only
  // after the rows that pass.
  const int64_t sql_limit = filters.empty() && !listing.all ? limit : -1;
  return cli::ListRecords(
      db, out,
      {store::kVorgangRecords, "ID\tTYP\tDIENST\tSTATUS\tHOST\tWANN\n", "(keine Vorgaenge)\n",
       kText},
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
  Status st = out.Write(head);
  if (!st.ok()) return st;
  return cli::ListRows(db, out, {store::kPositionListing, "  #\tART\tSTATUS\tINHALT\n", ""}, {v.id},
                       AppendPositionColumns);
}

}  // namespace korvane::journal
