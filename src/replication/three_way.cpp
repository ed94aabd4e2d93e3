// The field-wise merge of rows against their common ancestor: ids looked up
// through hash indexes of base and ours, theirs rebuilt only for a table in
// which some row is combined.
#include "replication/three_way.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/quote.h"
#include "replication/catalogue.h"
#include "replication/dump_value.h"
#include "replication/tie_rule.h"
#include "store/change.h"
#include "store/ids.h"

namespace korvane::replication {

namespace {

// The latest time the store writes; a combined row is never later.
constexpr std::string_view kLastStoreTime = "9999-12-31 23:59:59";

// One copy of a row: its cells and the rows whose texts they point into.
struct Copy {
  const DumpRows* rows = nullptr;
  std::array<DumpCell, kMaxSyncColumns> cells{};

  std::string_view Text(size_t column) const { return rows->Text(cells[column]); }
  bool IsText(size_t column) const { return cells[column].kind == DumpCell::kText; }
  bool IsNull(size_t column) const {
    return cells[column].kind == DumpCell::kAbsent || cells[column].kind == DumpCell::kNull;
  }
};

// Finds the rows of a table by id. The ids of a dump that an export wrote
// come in order, and so do the ids asked for: then the finder walks
// forward, one step per row; out of order, it uses a hash index.
class RowFinder {
 public:
  explicit RowFinder(const DumpRows& rows) : rows_(rows) {
    at_.rows = &rows;
    if (!InOrder()) BuildIndex();
  }

  // Copies the row with id to copy; false when there is none.
  bool Find(std::string_view id, Copy& copy) {
    if (!index_ && id < last_asked_) BuildIndex();
    last_asked_ = id;
    if (index_) {
      auto found = index_->find(id);
      if (found == index_->end()) return false;
      rows_.CopyRow(found->second, copy.cells.data());
      return true;
    }
    while ((next_ == 0 || at_.Text(0) < id) && next_ < rows_.size()) {
      rows_.CopyRow(next_++, at_.cells.data());
    }
    if (next_ == 0 || at_.Text(0) != id) return false;
    copy.cells = at_.cells;
    return true;
  }

 private:
  // Whether every row has a text id, each greater than the one before.
  bool InOrder() const {
    Copy copy{&rows_}, previous{&rows_};
    for (size_t r = 0; r < rows_.size(); ++r) {
      rows_.CopyRow(r, copy.cells.data());
      if (!copy.IsText(0) || (r > 0 && copy.Text(0) <= previous.Text(0))) return false;
      previous.cells[0] = copy.cells[0];
    }
    return true;
  }

  void BuildIndex() {
    index_.emplace();
    index_->reserve(rows_.size());
    Copy copy{&rows_};
    for (size_t r = 0; r < rows_.size(); ++r) {
      rows_.CopyRow(r, copy.cells.data());
      if (copy.IsText(0)) index_->emplace(copy.Text(0), r);
    }
  }

  const DumpRows& rows_;
  Copy at_;          // the row before next_
  size_t next_ = 0;  // the next row the walk copies
  std::string_view last_asked_;
  std::optional<std::unordered_map<std::string_view, size_t>> index_;
};

size_t ColumnOf(const SyncTable& table, std::string_view column) {
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c] == column) return c;
  }
  return kMaxSyncColumns;
}

// The value as the store would hold it, with the change time as the import
// takes it (a change time that is no text is the empty time).
store::Value ValueOf(const Copy& copy, size_t column, bool change_time) {
  store::Value value = CellValue(*copy.rows, copy.cells[column]);
  if (change_time && !copy.IsText(column)) {
    value.type = store::ValueType::kText;
    value.text = std::string_view("", 0);
  }
  return value;
}

// Whether two cells hold the same value: the same dump text, absent and
// null alike; lists and objects, which no store takes, by their kind.
class SameValue {
 public:
  bool operator()(const Copy& a, const Copy& b, size_t column) {
    const DumpCell &ca = a.cells[column], &cb = b.cells[column];
    const DumpCell::Kind ka = ca.kind, kb = cb.kind;
    if (ka == kb) {  // the common case, without the dump's texts
      switch (ka) {
        case DumpCell::kText: return a.Text(column) == b.Text(column);
        case DumpCell::kInteger: return ca.integer == cb.integer;
        case DumpCell::kReal:
          return ca.real == cb.real && std::signbit(ca.real) == std::signbit(cb.real);
        default: return true;
      }
    }
    if (a.IsNull(column) && b.IsNull(column)) return true;
    const bool composite_a = ka == DumpCell::kArray || ka == DumpCell::kObject;
    const bool composite_b = kb == DumpCell::kArray || kb == DumpCell::kObject;
    if (composite_a || composite_b) return ka == kb;
    left_.clear();
    right_.clear();
    AppendDumpValue(left_, CellValue(*a.rows, a.cells[column]));
    AppendDumpValue(right_, CellValue(*b.rows, b.cells[column]));
    return left_ == right_;
  }

 private:
  std::string left_, right_;
};

// How a note shows a value: a text quoted, nothing as "leer".
std::string Shown(const Copy& copy, size_t column) {
  const DumpCell& cell = copy.cells[column];
  switch (cell.kind) {
    case DumpCell::kAbsent:
    case DumpCell::kNull: return "leer";
    case DumpCell::kText: return Quote(copy.Text(column));
    case DumpCell::kArray: return "Liste";
    case DumpCell::kObject: return "Objekt";
    default: {
      std::string text;
      AppendDumpValue(text, CellValue(*copy.rows, cell));
      return text;
    }
  }
}

// The record as a user knows it: the table and a name, a secret reference
// by service and name, an operation by short id, type and service, a line
// item by its operation and position, anything else by short id.
std::string RecordName(const SyncTable& table, const Copy& copy) {
  auto text = [&](std::string_view column) -> std::string {
    const size_t c = ColumnOf(table, column);
    if (c == kMaxSyncColumns) return {};
    return copy.IsText(c) ? std::string(copy.Text(c)) : Shown(copy, c);
  };
  std::string name(table.name);
  name += ' ';
  const std::string id(store::ShortId(copy.Text(0)));
  if (table.name == "secret_ref") return name + text("dienst") + "/" + text("name");
  if (table.name == "vorgang") return name + id + " (" + text("typ") + " " + text("dienst") + ")";
  if (table.name == "vorgang_position") {
    return "vorgang " + std::string(store::ShortId(text("vorgang_id"))) + " position " +
           text("reihenfolge");
  }
  if (ColumnOf(table, "name") != kMaxSyncColumns) {
    const size_t c = ColumnOf(table, "name");
    if (copy.IsText(c)) return name + Quote(copy.Text(c));
  }
  return name + id;
}

// One second after a store time (its fraction dropped), at most the last
// time the store writes; nothing for a text that is no store time.
std::optional<std::string> OneSecondAfter(std::string_view time) {
  if (!store::IsStoreTime(time, true)) return std::nullopt;
  if (time.substr(0, kLastStoreTime.size()) == kLastStoreTime) return std::string(kLastStoreTime);
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const std::string head(time.substr(0, 19));
  if (std::sscanf(head.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &y, &mo, &d, &h, &mi, &s) != 6) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const sys_seconds at = sys_days(year(static_cast<int>(y)) / month(mo) / day(d)) + hours(h) +
                         minutes(mi) + seconds(s) + seconds(1);
  const sys_days day_of = floor<days>(at);
  const year_month_day date(day_of);
  const hh_mm_ss clock(at - day_of);
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return std::string(out);
}

// The combined row: each cell with the rows its text lives in.
struct Combined {
  size_t row = 0;  // in theirs
  std::array<DumpCell, kMaxSyncColumns> cells{};
  std::array<const DumpRows*, kMaxSyncColumns> sources{};
  std::string changed;  // the new change time
};

// The merge of one table's rows.
class TableCombiner {
 public:
  TableCombiner(const SyncTable& table, const ThreeWaySides& sides, ThreeWayResult& result)
      : table_(table),
        sides_(sides),
        result_(result),
        changed_(ColumnOf(table, kChangedColumn)),
        deleted_(ColumnOf(table, kDeletedColumn)) {}

  // The rows of theirs to replace, in theirs' order.
  std::vector<Combined> Run(const DumpRows& base, const DumpRows& ours, const DumpRows& theirs) {
    std::vector<Combined> replaced;
    if (base.empty() || ours.empty() || theirs.empty()) return replaced;
    RowFinder in_base(base), in_ours(ours);
    Copy b{&base}, o{&ours}, t{&theirs};
    for (size_t r = 0; r < theirs.size(); ++r) {
      theirs.CopyRow(r, t.cells.data());
      if (!t.IsText(0)) continue;
      if (!in_ours.Find(t.Text(0), o) || AllSame(o, t)) continue;
      if (!in_base.Find(t.Text(0), b)) continue;
      auto combined = Combine(b, o, t);
      if (combined) {
        combined->row = r;
        replaced.push_back(std::move(*combined));
      }
    }
    return replaced;
  }

 private:
  size_t width() const { return table_.columns.size(); }

  bool AllSame(const Copy& a, const Copy& b) {
    for (size_t c = 0; c < width(); ++c) {
      if (!same_(a, b, c)) return false;
    }
    return true;
  }

  // Whether the import keeps theirs over ours.
  bool TheirsWins(const Copy& o, const Copy& t) {
    const std::string_view our_time = o.IsText(changed_) ? o.Text(changed_) : "";
    const std::string_view their_time = t.IsText(changed_) ? t.Text(changed_) : "";
    if (their_time != our_time) return their_time > our_time;
    std::array<store::Value, kMaxSyncColumns> local, incoming;
    for (size_t c = 0; c < width(); ++c) {
      local[c] = ValueOf(o, c, c == changed_);
      incoming[c] = ValueOf(t, c, c == changed_);
    }
    return IncomingWinsTie(std::span(local.data(), width()), std::span(incoming.data(), width()),
                           deleted_, scratch_);
  }

  // The row the rules give, when theirs must carry it; nothing when the
  // import's rule alone already gives the result.
  std::optional<Combined> Combine(const Copy& b, const Copy& o, const Copy& t) {
    if (!o.IsText(changed_) || !t.IsText(changed_)) return std::nullopt;
    const bool theirs_wins = TheirsWins(o, t);
    const Copy& winner = theirs_wins ? t : o;
    const Copy& loser = theirs_wins ? o : t;
    const std::string_view winner_side = theirs_wins ? sides_.theirs : sides_.ours;
    const std::string_view loser_side = theirs_wins ? sides_.ours : sides_.theirs;
    Combined combined;
    bool is_winner = true;
    std::vector<std::string> clashes;
    std::string edited_by_ours, edited_by_theirs;  // columns each side changed
    for (size_t c = 1; c < width(); ++c) {
      if (c == changed_) continue;
      const bool ours_changed = !same_(b, o, c), theirs_changed = !same_(b, t, c);
      if (c != deleted_) {
        if (ours_changed) Append(edited_by_ours, table_.columns[c]);
        if (theirs_changed) Append(edited_by_theirs, table_.columns[c]);
      }
      const Copy* taken = &winner;
      if (ours_changed && !theirs_changed) {
        taken = &o;
      } else if (theirs_changed && !ours_changed) {
        taken = &t;
      } else if (ours_changed && theirs_changed && !same_(o, t, c)) {
        // Both retired, at different times: nothing is lost.
        if (c != deleted_ || winner.IsNull(c) || loser.IsNull(c)) {
          clashes.push_back(std::string(table_.columns[c]) + ": " + Shown(winner, c) + " (" +
                            std::string(winner_side) + ") gilt, " + Shown(loser, c) + " (" +
                            std::string(loser_side) + ") verworfen");
        }
      }
      combined.cells[c] = taken->cells[c];
      combined.sources[c] = taken->rows;
      if (taken != &winner && !same_(*taken, winner, c)) is_winner = false;
    }
    const std::string name = RecordName(table_, winner);
    for (const std::string& clash : clashes)
      result_.notes.push_back("hinweis: " + name + ": " + clash);
    NoteRetirement(name, b, o, t, edited_by_ours, edited_by_theirs);
    if (is_winner) return std::nullopt;
    const std::string_view later = std::max(o.Text(changed_), t.Text(changed_));
    auto time = OneSecondAfter(later);
    if (!time) return std::nullopt;
    combined.cells[0] = t.cells[0];
    combined.sources[0] = t.rows;
    combined.changed = std::move(*time);
    ++result_.combined;
    return combined;
  }

  static void Append(std::string& columns, std::string_view column) {
    if (!columns.empty()) columns += ", ";
    columns += column;
  }

  // One side retired the row that was live in base, the other edited it.
  void NoteRetirement(const std::string& name, const Copy& b, const Copy& o, const Copy& t,
                      const std::string& edited_by_ours, const std::string& edited_by_theirs) {
    if (!b.IsNull(deleted_)) return;
    const bool ours_retired = !o.IsNull(deleted_), theirs_retired = !t.IsNull(deleted_);
    if (ours_retired == theirs_retired) return;
    const std::string& edited = ours_retired ? edited_by_theirs : edited_by_ours;
    if (edited.empty()) return;
    result_.notes.push_back("hinweis: " + name + ": stillgelegt (" +
                            std::string(ours_retired ? sides_.ours : sides_.theirs) +
                            "), zugleich geaendert (" +
                            std::string(ours_retired ? sides_.theirs : sides_.ours) +
                            "): " + edited + "; die Aenderung bleibt am stillgelegten Datensatz");
  }

  const SyncTable& table_;
  const ThreeWaySides& sides_;
  ThreeWayResult& result_;
  size_t changed_, deleted_;
  SameValue same_;
  std::string scratch_;
};

// theirs with the combined rows in place of their copies.
DumpRows Rebuilt(const DumpRows& theirs, size_t width, const std::vector<Combined>& replaced,
                 size_t changed) {
  DumpRows rows(width);
  std::array<DumpCell, kMaxSyncColumns> cells{};
  size_t next = 0;
  for (size_t r = 0; r < theirs.size(); ++r) {
    rows.AddRow();
    if (next < replaced.size() && replaced[next].row == r) {
      const Combined& combined = replaced[next++];
      for (size_t c = 0; c < width; ++c) {
        if (c == changed) {
          DumpCell time;
          time.kind = DumpCell::kText;
          rows.AddCell(c, time, combined.changed);
          continue;
        }
        const DumpCell& cell = combined.cells[c];
        if (cell.kind == DumpCell::kAbsent) continue;
        rows.AddCell(c, cell, combined.sources[c]->Text(cell));
      }
      continue;
    }
    theirs.CopyRow(r, cells.data());
    for (size_t c = 0; c < width; ++c) {
      if (cells[c].kind == DumpCell::kAbsent) continue;
      rows.AddCell(c, cells[c], theirs.Text(cells[c]));
    }
  }
  return rows;
}

}  // namespace

ThreeWayResult CombineRows(const Dump& base, const Dump& ours, Dump& theirs,
                           const ThreeWaySides& sides) {
  ThreeWayResult result;
  for (size_t t = 0; t < kSyncTables.size(); ++t) {
    const SyncTable& table = kSyncTables[t];
    TableCombiner combiner(table, sides, result);
    std::vector<Combined> replaced = combiner.Run(base.tables[t], ours.tables[t], theirs.tables[t]);
    if (replaced.empty()) continue;
    theirs.tables[t] =
        Rebuilt(theirs.tables[t], table.columns.size(), replaced, ColumnOf(table, kChangedColumn));
  }
  return result;
}

void WriteNotes(std::span<const std::string> notes, OutStream& err) {
  std::string text;
  for (size_t i = 0; i < notes.size() && i < kShownNotes; ++i) {
    text += notes[i];
    text += '\n';
  }
  if (notes.size() > kShownNotes) {
    text += "hinweis: " + std::to_string(notes.size() - kShownNotes) + " weitere Hinweise\n";
  }
  if (!text.empty()) (void)err.Write(text);
}

}  // namespace korvane::replication
