// Two dumps read by the import's reader, the earlier one's change times
// held by id per table, the later one's rows compared against them.
#include "replication/dump_changes.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/io.h"
#include "replication/catalogue.h"
#include "replication/dump_reader.h"
#include "replication/dump_row_texts.h"

namespace korvane::replication {

namespace {

// The column of name in table, if it has one.
std::optional<size_t> ColumnOf(const SyncTable& table, std::string_view name) {
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c] == name) return c;
  }
  return std::nullopt;
}

// A row's cells, read by column name.
class RowCells {
 public:
  RowCells(const SyncTable& table, const DumpRows& rows, const DumpCell* cells)
      : table_(table), rows_(rows), cells_(cells) {}

  std::string Text(std::string_view column) const {
    auto c = ColumnOf(table_, column);
    if (!c) return "";
    const DumpCell& cell = cells_[*c];
    switch (cell.kind) {
      case DumpCell::kText: return std::string(rows_.Text(cell));
      case DumpCell::kInteger: return std::to_string(cell.integer);
      case DumpCell::kReal: return std::to_string(static_cast<int64_t>(cell.real));
      default: return "";
    }
  }
  bool Null(std::string_view column) const {
    auto c = ColumnOf(table_, column);
    return !c || cells_[*c].kind == DumpCell::kAbsent || cells_[*c].kind == DumpCell::kNull;
  }

 private:
  const SyncTable& table_;
  const DumpRows& rows_;
  const DumpCell* cells_;
};

// The name a user knows the row by, as `aenderungen` gives it.
std::string NameOf(std::string_view table, const RowCells& row) {
  if (table == "secret_ref") return row.Text("dienst") + "/" + row.Text("name");
  if (table == "vorgang") {
    return row.Text("id").substr(0, 12) + " " + row.Text("typ") + "/" + row.Text("dienst");
  }
  if (table == "vorgang_position") {
    return row.Text("vorgang_id").substr(0, 12) + " #" + row.Text("reihenfolge");
  }
  if (table == "deploy") return row.Text("aktion");
  if (table == "artikel") return row.Text("dienst") + " " + row.Text("version");
  if (table == "lager") {
    return row.Null("verweis") ? row.Text("hash").substr(0, 12) : row.Text("verweis");
  }
  return row.Text("name");
}

Result<Dump> Read(std::string_view text) {
  StringInStream in(text.empty() ? std::string_view("null") : text);
  return ReadDump(in);
}

struct Version {
  std::string changed;
  bool retired = false;
  size_t row = 0;  // in the earlier dump's table
  bool seen = false;
};

bool SameCell(const DumpRows& a_rows, const DumpCell& a, const DumpRows& b_rows,
              const DumpCell& b) {
  const bool a_null = a.kind == DumpCell::kAbsent || a.kind == DumpCell::kNull;
  const bool b_null = b.kind == DumpCell::kAbsent || b.kind == DumpCell::kNull;
  if (a_null || b_null) return a_null == b_null;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case DumpCell::kInteger: return a.integer == b.integer;
    case DumpCell::kReal: return a.real == b.real;
    case DumpCell::kText: return a_rows.Text(a) == b_rows.Text(b);
    default: return false;
  }
}

// Both dumps read at once, the earlier on a thread of its own where one
// can be had: reading is most of a comparison.
std::pair<Result<Dump>, Result<Dump>> ReadBoth(std::string_view before, std::string_view after) {
  std::optional<Result<Dump>> old_dump;
  std::thread reader;
  try {
    reader = std::thread([&] { old_dump.emplace(Read(before)); });
  } catch (const std::system_error&) {
    old_dump.emplace(Read(before));
  }
  Result<Dump> new_dump = Read(after);
  if (reader.joinable()) reader.join();
  return {std::move(*old_dump), std::move(new_dump)};
}

Result<DumpComparison> CompareWhole(std::string_view before, std::string_view after) {
  auto [old_dump, new_dump] = ReadBoth(before, after);
  if (!old_dump) return Fail(old_dump.error());
  if (!new_dump) return Fail(new_dump.error());
  DumpComparison comparison;
  std::vector<RecordChange>& changes = comparison.changes;
  for (size_t t = 0; t < kSyncTables.size(); ++t) {
    const SyncTable& table = kSyncTables[t];
    std::vector<DumpCell> cells(table.columns.size()), old_cells(table.columns.size());
    std::unordered_map<std::string, Version> known;
    const DumpRows& old_rows = old_dump->tables[t];
    for (size_t r = 0; r < old_rows.size(); ++r) {
      old_rows.CopyRow(r, cells.data());
      const RowCells row(table, old_rows, cells.data());
      known[row.Text(kIdColumn)] = {row.Text(kChangedColumn), !row.Null(kDeletedColumn), r};
    }
    size_t seen = 0;
    const size_t first = changes.size();
    const DumpRows& new_rows = new_dump->tables[t];
    for (size_t r = 0; r < new_rows.size(); ++r) {
      new_rows.CopyRow(r, cells.data());
      const RowCells row(table, new_rows, cells.data());
      const std::string id = row.Text(kIdColumn);
      const bool retired = !row.Null(kDeletedColumn);
      auto was = known.find(id);
      std::string kind;
      if (was != known.end() && !was->second.seen) {
        was->second.seen = true;
        ++seen;
      }
      if (was == known.end()) {
        kind = retired ? "stillgelegt" : "neu";
      } else if (const std::string changed = row.Text(kChangedColumn);
                 was->second.changed != changed) {
        if (changed < was->second.changed) comparison.covers = false;
        kind = retired && !was->second.retired ? "stillgelegt" : "geaendert";
      } else {
        if (comparison.covers) {
          old_rows.CopyRow(was->second.row, old_cells.data());
          for (size_t c = 0; c < cells.size(); ++c) {
            if (!SameCell(old_rows, old_cells[c], new_rows, cells[c])) comparison.covers = false;
          }
        }
        continue;
      }
      changes.push_back({std::string(table.name), id, NameOf(table.name, row), std::move(kind)});
    }
    if (seen != known.size()) comparison.covers = false;
    std::sort(changes.begin() + static_cast<std::ptrdiff_t>(first), changes.end(),
              [](const RecordChange& a, const RecordChange& b) {
                return a.name != b.name ? a.name < b.name : a.id < b.id;
              });
  }
  return comparison;
}

}  // namespace

// Rows whose texts are the same in both dumps count for nothing here, so two
// dumps in export's form are compared by the rows whose texts differ; when
// those cannot be read, the whole texts are, and their reader names the
// fault.
Result<DumpComparison> CompareDumps(std::string_view before, std::string_view after) {
  if (auto narrowed = NarrowDumps(before, after)) {
    auto compared = CompareWhole(narrowed->before, narrowed->after);
    if (compared) return compared;
  }
  return CompareWhole(before, after);
}

Result<std::vector<RecordChange>> ChangedRecords(std::string_view before, std::string_view after) {
  auto comparison = CompareDumps(before, after);
  if (!comparison) return Fail(comparison.error());
  return std::move(comparison->changes);
}

}  // namespace korvane::replication
