// Import: the decoded dump merged row by row with last-write-wins by
// geaendert_am, all tables in catalogue order inside one transaction.
#include "replication/import.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/quote.h"
#include "replication/catalogue.h"
#include "replication/dump_reader.h"
#include "replication/tuning.h"
#include "store/scoped_pragma.h"

namespace korvane::replication {

using store::Db;
using store::Stmt;

namespace {

// The statements of one table, prepared once per import.
struct TableStatements {
  Stmt lookup;  // the local change time of an id
  Stmt insert;  // every catalogue column, in catalogue order
  Stmt update;  // every catalogue column but id, then the id
  size_t changed_column;  // catalogue position of geaendert_am
  // The table had no rows when the import began: nearly every row is new,
  // so the insert is tried before the lookup.
  bool insert_first;
};

// One row of the dump with the texts of its table.
struct DumpRow {
  std::array<DumpCell, kMaxSyncColumns> cells;
  const DumpRows& rows;
  std::string_view Text(size_t column) const { return rows.Text(cells[column]); }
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

Result<bool> TableEmpty(Db& db, const std::string& table) {
  auto query = db.Prepare("SELECT NOT EXISTS (SELECT 1 FROM " + table + ")");
  if (!query) return Fail(query.error());
  auto row = query->Step();
  if (!row) return Fail(row.error());
  return *row && query->ColumnInt64(0) != 0;
}

Result<TableStatements> PrepareTable(Db& db, const SyncTable& table) {
  const std::string name(table.name);
  auto empty = TableEmpty(db, name);
  if (!empty) return Fail(empty.error());
  auto lookup = db.Prepare("SELECT geaendert_am FROM " + name + " WHERE id=?");
  if (!lookup) return Fail(lookup.error());
  std::string marks(table.columns.size() * 2 - 1, ',');
  for (size_t i = 0; i < marks.size(); i += 2) marks[i] = '?';
  auto insert = db.Prepare("INSERT INTO " + name + " (" + JoinColumns(table.columns, "") +
                           ") VALUES (" + marks + ")");
  if (!insert) return Fail(insert.error());
  auto update = db.Prepare("UPDATE " + name + " SET " +
                           JoinColumns(table.columns.subspan(1), "=?") + " WHERE id=?");
  if (!update) return Fail(update.error());
  auto changed = std::ranges::find(table.columns, std::string_view("geaendert_am"));
  return TableStatements{std::move(*lookup), std::move(*insert), std::move(*update),
                         static_cast<size_t>(changed - table.columns.begin()), *empty};
}

// Texts are bound without a copy: the dump outlives every statement.
Status BindText(Db& db, Stmt& stmt, int index, std::string_view text) {
  int rc = sqlite3_bind_text64(stmt.get(), index, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
  return rc == SQLITE_OK ? Status() : db.Error(rc);
}

Status BindCell(Db& db, Stmt& stmt, int index, const DumpRow& row, size_t column,
                std::string_view name) {
  const DumpCell& cell = row.cells[column];
  switch (cell.kind) {
    case DumpCell::kInteger: return stmt.BindInt64(index, cell.integer);
    case DumpCell::kReal: return stmt.BindDouble(index, cell.real);
    case DumpCell::kText: return BindText(db, stmt, index, row.Text(column));
    case DumpCell::kArray:
      return Status::Error("Spalte " + Quote(name) + ": Liste kann nicht gespeichert werden");
    case DumpCell::kObject:
      return Status::Error("Spalte " + Quote(name) + ": Objekt kann nicht gespeichert werden");
    default:  // a column that the row lacks is NULL, not the column's default
      return stmt.BindNull(index);
  }
}

// Binds the row's cells from catalogue position `from` on to the parameters
// 1, 2, ..., then the id when `from` skipped it, and runs the statement.
Status BindAndRun(Db& db, Stmt& stmt, const SyncTable& table, const DumpRow& row, size_t from) {
  int index = 1;
  for (size_t c = from; c < table.columns.size(); ++c) {
    Status st = BindCell(db, stmt, index++, row, c, table.columns[c]);
    if (!st.ok()) return st;
  }
  if (from > 0) {
    Status st = BindText(db, stmt, index, row.Text(0));
    if (!st.ok()) return st;
  }
  Status st = stmt.Run();
  stmt.Reset();
  return st;
}

enum class Local { kMissing, kNotOlder, kOlder };

// How the store's copy of the row compares with the dump's. Change times
// are texts whose byte order is time order; a missing or non-text time in
// the dump counts as the empty text and so is never newer.
Result<Local> CompareWithLocal(Db& db, TableStatements& stmts, const DumpRow& row) {
  Status st = BindText(db, stmts.lookup, 1, row.Text(0));
  if (!st.ok()) return Fail(st);
  auto found = stmts.lookup.Step();
  Local local = Local::kMissing;
  if (found && *found) {
    const DumpCell& changed = row.cells[stmts.changed_column];
    std::string_view incoming =
        changed.kind == DumpCell::kText ? row.Text(stmts.changed_column) : std::string_view();
    local = incoming > stmts.lookup.ColumnText(0) ? Local::kOlder : Local::kNotOlder;
  }
  stmts.lookup.Reset();
  if (!found) return Fail(found.error());
  return local;
}

// Inserts a row the store lacks, replaces one whose stored geaendert_am is
// older than the row's, and leaves every other row alone.
Result<ImportCounts> MergeRow(Db& db, TableStatements& stmts, const SyncTable& table,
                              const DumpRow& row) {
  const DumpCell& id = row.cells[0];
  if (id.kind != DumpCell::kText || id.text_size == 0) return Fail("datensatz ohne id");

  Status inserted;
  if (stmts.insert_first) {
    inserted = BindAndRun(db, stmts.insert, table, row, 0);
    if (inserted.ok()) return ImportCounts{1, 0};
  }
  auto local = CompareWithLocal(db, stmts, row);
  if (!local) return Fail(local.error());
  switch (*local) {
    case Local::kMissing: {
      // A failed first insert of a row that the store lacks is the row's
      // failure; one whose id is there after all was merged before.
      if (stmts.insert_first) return Fail(inserted);
      Status st = BindAndRun(db, stmts.insert, table, row, 0);
      if (!st.ok()) return Fail(st);
      return ImportCounts{1, 0};
    }
    case Local::kNotOlder:
      return ImportCounts{0, 0};
    case Local::kOlder: {
      Status st = BindAndRun(db, stmts.update, table, row, 1);
      if (!st.ok()) return Fail(st);
      return ImportCounts{0, 1};
    }
  }
  return ImportCounts{0, 0};
}

// Merges every row of one table; errors carry the table's name.
Status MergeTable(Db& db, const SyncTable& table, const DumpRows& rows, ImportCounts& counts) {
  auto stmts = PrepareTable(db, table);
  if (!stmts) return stmts.error().Wrap(table.name);
  DumpRow row{{}, rows};
  for (size_t r = 0; r < rows.size(); ++r) {
    rows.CopyRow(r, row.cells.data());
    auto merged = MergeRow(db, *stmts, table, row);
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

  store::ScopedPragma mapped(db, "mmap_size", kMappedBytes);
  store::ScopedPragma cache(db, "cache_size", kImportCacheKiB);
  // The merge reads each row before writing it. A deferred transaction
  // would fail at once, without waiting, when another process wrote between
  // its first read and its first write; taking the write lock at the start
  // waits out the busy timeout instead.
  auto tx = store::Transaction::BeginImmediate(db);
  if (!tx) return Fail(tx.error());
  ImportCounts counts;
  for (size_t t = 0; t < kSyncTables.size(); ++t) {
    if (dump->tables[t].empty()) continue;
    Status st = MergeTable(db, kSyncTables[t], dump->tables[t], counts);
    if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  }
  Status committed = tx->Commit();
  if (!committed.ok()) return Fail(committed);
  return counts;
}

}  // namespace korvane::replication
