// Import: the decoded dump merged row by row with last-write-wins by
// geaendert_am, all tables in catalogue order inside one transaction.
#include <algorithm>
#include <string>

#include "backend/05-dump-reader.h"
#include "backend/05-sync.h"
#include "quote.h"

namespace korvane {

namespace {

// The statements of one table, prepared once per import.
struct TableStatements {
  Stmt lookup;  // the local change time of an id
  Stmt insert;  // every catalogue column, in catalogue order
  Stmt update;  // every catalogue column but id, then the id
  size_t changed_column;  // catalogue position of geaendert_am
};

std::string JoinColumns(std::span<const std::string_view> columns, std::string_view after) {
  std::string text;
  for (std::string_view column : columns) {
    if (!text.empty()) text += ',';
    text += column;
    text += after;
  }
  return text;
}

Result<TableStatements> PrepareTable(Db& db, const SyncTable& table) {
  const std::string name(table.name);
  auto lookup = db.Prepare("SELECT geaendert_am FROM " + name + " WHERE id=?");
  if (!lookup) return Fail(lookup.error());
  std::string marks(table.columns.size() * 2 - 1, ',');
  for (size_t i = 0; i < marks.size(); i += 2) marks[i] = '?';
  auto insert = db.Prepare("INSERT INTO " + name + " (" + JoinColumns(table.columns, "") +
                           ") VALUES (" + marks + ")");
  if (!insert) return Fail(insert.error());
  auto update = db.Prepare("UPDATE " + name + " SET " + JoinColumns(table.columns.subspan(1), "=?") +
                           " WHERE id=?");
  if (!update) return Fail(update.error());
  auto changed = std::ranges::find(table.columns, std::string_view("geaendert_am"));
  return TableStatements{std::move(*lookup), std::move(*insert), std::move(*update),
                         static_cast<size_t>(changed - table.columns.begin())};
}

Status BindCell(Stmt& stmt, int index, const DumpCell& cell, std::string_view column) {
  switch (cell.kind) {
    case DumpCell::kInteger: return stmt.BindInt64(index, cell.integer);
    case DumpCell::kReal: return stmt.BindDouble(index, cell.real);
    case DumpCell::kText: return stmt.BindText(index, cell.Text());
    case DumpCell::kArray:
      return Status::Error("Spalte " + Quote(column) + ": Liste kann nicht gespeichert werden");
    case DumpCell::kObject:
      return Status::Error("Spalte " + Quote(column) + ": Objekt kann nicht gespeichert werden");
    default:  // a column that the row lacks is NULL, not the column's default
      return stmt.BindNull(index);
  }
}

// Binds the row's cells for the given catalogue positions to the parameters
// 1, 2, ... and runs the statement once.
Status BindAndRun(Stmt& stmt, const SyncTable& table, std::span<const DumpCell> row, size_t from) {
  int index = 1;
  for (size_t c = from; c < row.size(); ++c) {
    Status st = BindCell(stmt, index++, row[c], table.columns[c]);
    if (!st.ok()) return st;
  }
  if (from > 0) {
    Status st = stmt.BindText(index, row[0].Text());
    if (!st.ok()) return st;
  }
  Status st = stmt.Run();
  stmt.Reset();
  return st;
}

// Inserts a row the store lacks, replaces one whose stored geaendert_am is
// older than the row's, and leaves every other row alone.
Result<ImportCounts> mergeRow(TableStatements& stmts, const SyncTable& table,
                              std::span<const DumpCell> row) {
  const DumpCell& id = row[0];
  if (id.kind != DumpCell::kText || id.text_size == 0) return Fail("datensatz ohne id");

  Status st = stmts.lookup.BindText(1, id.Text());
  if (!st.ok()) return Fail(st);
  auto found = stmts.lookup.Step();
  if (!found) {
    stmts.lookup.Reset();
    return Fail(found.error());
  }
  if (!*found) {
    stmts.lookup.Reset();
    st = BindAndRun(stmts.insert, table, row, 0);
    if (!st.ok()) return Fail(st);
    return ImportCounts{1, 0};
  }
  // Change times are texts whose byte order is time order; a missing or
  // non-text time counts as the empty text and so never wins.
  const DumpCell& changed = row[stmts.changed_column];
  std::string_view incoming = changed.kind == DumpCell::kText ? changed.Text() : std::string_view();
  bool newer = incoming > stmts.lookup.ColumnText(0);
  stmts.lookup.Reset();
  if (!newer) return ImportCounts{0, 0};
  st = BindAndRun(stmts.update, table, row, 1);
  if (!st.ok()) return Fail(st);
  return ImportCounts{0, 1};
}

// Merges every row of one table; errors carry the table's name.
Status MergeTable(Db& db, const SyncTable& table, const DumpRows& rows, ImportCounts& counts) {
  auto stmts = PrepareTable(db, table);
  if (!stmts) return stmts.error().Wrap(table.name);
  for (size_t r = 0; r < rows.size(); ++r) {
    auto merged = mergeRow(*stmts, table, rows[r]);
    if (!merged) return merged.error().Wrap(table.name);
    counts.inserted += merged->inserted;
    counts.updated += merged->updated;
  }
  return Status();
}

}  // namespace

Result<ImportCounts> Import(Db& db, InStream& in) {
  // The whole dump is decoded first, so a malformed one never opens a
  // transaction.
  auto dump = ReadDump(in);
  if (!dump) return Fail(dump.error());

  auto tx = Transaction::Begin(db);
  if (!tx) return Fail(tx.error());
  ImportCounts counts;
  for (size_t t = 0; t < syncTables.size(); ++t) {
    if (dump->Tables[t].empty()) continue;
    Status st = MergeTable(db, syncTables[t], dump->Tables[t], counts);
    if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  }
  Status committed = tx->Commit();
  if (!committed.ok()) return Fail(committed);
  return counts;
}

}  // namespace korvane
