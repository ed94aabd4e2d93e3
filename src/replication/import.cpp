// Import: the decoded dump merged row by row with last-write-wins by
// geaendert_am, all tables in catalogue order inside one transaction.
//
// The store's unique indexes on live rows (host names, secret references)
// are checked at every statement, but a dump describes only the state after
// all its rows. So that the outcome never depends on the order of rows in a
// table, a table with such a key is merged in two passes: the first writes
// the incoming copies that retire a live local row, and takes every other
// live local row that an incoming copy replaces out of the index for the
// moment; the second writes the rest. A row that still collides then
// collides with a row of the merged result: two live rows of one key.
#include "replication/import.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/quote.h"
#include "replication/bucket_cache.h"
#include "replication/catalogue.h"
#include "replication/dump_reader.h"
#include "replication/dump_rows.h"
#include "replication/dump_value.h"
#include "replication/live_key.h"
#include "replication/local_copies.h"
#include "replication/merge_warnings.h"
#include "replication/tie_rule.h"
#include "replication/tuning.h"
#include "store/affinity.h"
#include "store/change.h"
#include "store/host_variables.h"
#include "store/ids.h"
#include "store/scoped_pragma.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::replication {

using store::Db;
using store::Stmt;

namespace {

// The statements of one table, prepared once per import.
struct TableStatements {
  LocalCopies local;      // the store's copies, every catalogue column
  Stmt insert;            // every catalogue column, in catalogue order
  Stmt update;            // every catalogue column but id, then the id
  Stmt nudge;             // moves a row's change time aside (see ReplaceRow)
  size_t changed_column;  // catalogue position of geaendert_am
  size_t deleted_column;  // catalogue position of geloescht_am
  // The table had no rows when the import began: nearly every row is new,
  // so the insert is tried before the lookup.
  bool insert_first;
  // The dump's values as the table's columns would store them, for the tie
  // rule: each column's affinity, in catalogue order.
  store::StoredForm stored_form;
  std::array<store::Affinity, kMaxSyncColumns> affinity{};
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

// REQUIRES: the table has the column.
size_t ColumnPosition(const SyncTable& table, std::string_view column) {
  return static_cast<size_t>(std::ranges::find(table.columns, column) - table.columns.begin());
}

Result<TableStatements> PrepareTable(Db& db, const SyncTable& table) {
  const std::string name(table.name), id(kIdColumn), changed(kChangedColumn);
  auto empty = TableEmpty(db, name);
  if (!empty) return Fail(empty.error());
  auto local = LocalCopies::Prepare(db, table);
  if (!local) return Fail(local.error());
  std::string marks(table.columns.size() * 2 - 1, ',');
  for (size_t i = 0; i < marks.size(); i += 2) marks[i] = '?';
  auto insert = db.Prepare("INSERT INTO " + name + " (" + JoinColumns(table.columns, "") +
                           ") VALUES (" + marks + ")");
  if (!insert) return Fail(insert.error());
  auto update = db.Prepare("UPDATE " + name + " SET " +
                           JoinColumns(table.columns.subspan(1), "=?") + " WHERE " + id + "=?");
  if (!update) return Fail(update.error());
  auto nudge =
      db.Prepare("UPDATE " + name + " SET " + changed + "=" + changed + "||'~' WHERE " + id + "=?");
  if (!nudge) return Fail(nudge.error());
  auto stored_form = store::StoredForm::Prepare(db);
  if (!stored_form) return Fail(stored_form.error());
  TableStatements stmts{std::move(*local),
                        std::move(*insert),
                        std::move(*update),
                        std::move(*nudge),
                        ColumnPosition(table, kChangedColumn),
                        ColumnPosition(table, kDeletedColumn),
                        *empty,
                        std::move(*stored_form)};
  for (size_t c = 0; c < table.columns.size(); ++c) {
    stmts.affinity[c] = store::AffinityOf(stmts.local.row().ColumnDeclType(static_cast<int>(c)));
  }
  return stmts;
}

// Texts are bound without a copy: the dump outlives every statement.
Status BindText(Stmt& stmt, int index, std::string_view text) {
  return stmt.BindTextView(index, text);
}

// The change time of a dump row as the merge takes it: a change time that
// is not a text (a number, null, none, a list or an object) counts as the
// empty time, which no store time precedes. Never a null pointer.
std::string_view ChangeTime(const DumpRow& row, size_t column) {
  return row.cells[column].kind == DumpCell::kText ? row.Text(column) : std::string_view("", 0);
}

// The dump's cell as the value the store holds once it is bound: absent and
// null as NULL. A number as change time is the empty time (ChangeTime), and
// is stored as that: the text of the number, which a TEXT column would make
// of it, would rank after real times and keep later changes from ever
// replacing the row. Lists and objects are NULL here; binding refuses them.
store::Value StoredValue(const DumpRow& row, size_t column, bool change_time) {
  const DumpCell& cell = row.cells[column];
  const bool number = cell.kind == DumpCell::kInteger || cell.kind == DumpCell::kReal;
  if (!change_time || !number) return CellValue(row.rows, cell);
  store::Value value;
  value.type = store::ValueType::kText;
  value.text = ChangeTime(row, column);
  return value;
}

Status BindCell(Stmt& stmt, int index, const DumpRow& row, size_t column, std::string_view name) {
  switch (row.cells[column].kind) {
    case DumpCell::kArray:
      return Status::Error("Spalte " + Quote(name) + ": Liste kann nicht gespeichert werden");
    case DumpCell::kObject:
      return Status::Error("Spalte " + Quote(name) + ": Objekt kann nicht gespeichert werden");
    default: break;
  }
  const store::Value value = StoredValue(row, column, name == kChangedColumn);
  switch (value.type) {
    case store::ValueType::kInteger: return stmt.BindInt64(index, value.integer);
    case store::ValueType::kReal: return stmt.BindDouble(index, value.real);
    case store::ValueType::kText: return BindText(stmt, index, value.text);
    default:  // a column that the row lacks is NULL, not the column's default
      return stmt.BindNull(index);
  }
}

// Binds the row's cells from catalogue position `from` on to the parameters
// 1, 2, ..., then the id when `from` skipped it, and runs the statement.
Status BindAndRun(Stmt& stmt, const SyncTable& table, const DumpRow& row, size_t from) {
  int index = 1;
  for (size_t c = from; c < table.columns.size(); ++c) {
    Status st = BindCell(stmt, index++, row, c, table.columns[c]);
    if (!st.ok()) return st;
  }
  if (from > 0) {
    Status st = BindText(stmt, index, row.Text(0));
    if (!st.ok()) return st;
  }
  Status st = stmt.Run();
  stmt.Reset();
  return st;
}

enum class Local { kMissing, kNotOlder, kOlder };

struct LocalCopy {
  Local age = Local::kMissing;
  bool live = false;
  bool tied = false;  // kOlder by the tie rule: both copies carry one change time
};

// Whether the dump's copy beats the store's one of the same change time;
// `copy` is the store's. The dump's values are compared as the store would
// hold them: a number in a TEXT column as its text, so that a dump imported
// again finds its rows equal.
Result<bool> IncomingWinsTie(TableStatements& stmts, const Stmt& copy, const DumpRow& row,
                             size_t width, std::string& scratch) {
  std::array<store::Value, kMaxSyncColumns> local, incoming;
  std::array<std::string, kMaxSyncColumns> converted;
  for (size_t c = 0; c < width; ++c) {
    local[c] = copy.ColumnValue(static_cast<int>(c));
    auto stored = stmts.stored_form.Apply(StoredValue(row, c, c == stmts.changed_column),
                                          stmts.affinity[c], converted[c]);
    if (!stored) return Fail(stored.error());
    incoming[c] = *stored;
  }
  return replication::IncomingWinsTie(std::span(local.data(), width),
                                      std::span(incoming.data(), width), stmts.deleted_column,
                                      scratch);
}

// How the store's copy of the row compares with the dump's. Change times
// are texts whose byte order is time order; a missing or non-text time in
// the dump counts as the empty text and so is never newer. Equal times are
// settled by the tie rule (replication/tie_rule.h).
Result<LocalCopy> CompareWithLocal(TableStatements& stmts, const SyncTable& table,
                                   const DumpRow& row, std::string& scratch) {
  auto found = stmts.local.Find(row.Text(0));
  if (!found) return Fail(found.error());
  LocalCopy local;
  if (!*found) return local;
  const Stmt& copy = stmts.local.row();
  std::string_view incoming = ChangeTime(row, stmts.changed_column);
  std::string_view stored = copy.ColumnText(static_cast<int>(stmts.changed_column));
  if (incoming > stored) {
    local.age = Local::kOlder;
  } else if (incoming == stored) {
    auto wins = IncomingWinsTie(stmts, copy, row, table.columns.size(), scratch);
    if (!wins) return Fail(wins.error());
    local.age = *wins ? Local::kOlder : Local::kNotOlder;
    local.tied = *wins;
  } else {
    local.age = Local::kNotOlder;
  }
  local.live = copy.ColumnIsNull(static_cast<int>(stmts.deleted_column));
  return local;
}

// Replaces the store's copy of a row with the dump's. An update that keeps
// geaendert_am as it was makes the store's trigger stamp the current time,
// which would set the copies apart again; so a copy that wins a tie first
// has its change time moved aside.
Status ReplaceRow(TableStatements& stmts, const SyncTable& table, const DumpRow& row, bool tied) {
  if (tied) {
    Status st = BindText(stmts.nudge, 1, row.Text(0));
    if (st.ok()) st = stmts.nudge.Run();
    stmts.nudge.Reset();
    if (!st.ok()) return st;
  }
  return BindAndRun(stmts.update, table, row, 1);
}

// A row needs a text id, and a change time that is text must be a store
// time or the empty time: any other text could rank after real times and
// keep later changes of the row from ever replacing it.
Status CheckRow(const TableStatements& stmts, const DumpRow& row) {
  const DumpCell& id = row.cells[0];
  if (id.kind != DumpCell::kText || id.text_size == 0) return Status::Error("datensatz ohne id");
  const DumpCell& changed = row.cells[stmts.changed_column];
  if (changed.kind != DumpCell::kText) return Status();
  std::string_view time = row.Text(stmts.changed_column);
  if (time.empty() || store::IsStoreTime(time, true)) return Status();
  std::string message = "datensatz ";
  message += Quote(row.Text(0));
  message += ": geaendert_am ";
  message += Quote(time);
  message += " ist keine Zeit (YYYY-MM-DD HH:MM:SS)";
  return Status::Error(std::move(message));
}

// What the merge did with one row.
enum class Merged : uint8_t { kLeft, kInserted, kUpdated };

// One table's merge: its statements and what it wrote, for the warnings
// that follow the merge of all tables.
struct TableMerge {
  TableMerge(const SyncTable& merged, TableStatements statements, std::string_view limit)
      : table(merged), stmts(std::move(statements)), future_limit(limit) {
    written.table = merged.name;
    std::string_view parent = ParentColumn(merged.name);
    if (!parent.empty()) parent_column = ColumnPosition(merged, parent);
  }

  const SyncTable& table;
  TableStatements stmts;
  std::string scratch;                     // for the tie rule
  std::string_view future_limit;           // change times after it lie in the future
  size_t parent_column = kMaxSyncColumns;  // see ParentColumn
  WrittenRows written;

  void Record(const DumpRow& row) {
    written.Record(row.Text(0), ChangeTime(row, stmts.changed_column), future_limit);
    if (parent_column < kMaxSyncColumns && row.cells[parent_column].kind == DumpCell::kText) {
      written.parents.push_back(row.Text(parent_column));
    }
  }
};

// Inserts a row the store lacks, replaces one whose stored copy loses to
// the row's, and leaves every other row alone.
Result<Merged> MergeRow(TableMerge& merge, const DumpRow& row) {
  TableStatements& stmts = merge.stmts;
  Status checked = CheckRow(stmts, row);
  if (!checked.ok()) return Fail(checked);

  Status inserted;
  if (stmts.insert_first) {
    inserted = BindAndRun(stmts.insert, merge.table, row, 0);
    if (inserted.ok()) return Merged::kInserted;
  }
  auto local = CompareWithLocal(stmts, merge.table, row, merge.scratch);
  if (!local) return Fail(local.error());
  switch (local->age) {
    case Local::kMissing: {
      // A failed first insert of a row that the store lacks is the row's
      // failure; one whose id is there after all was merged before.
      if (stmts.insert_first) return Fail(inserted);
      Status st = BindAndRun(stmts.insert, merge.table, row, 0);
      if (!st.ok()) return Fail(st);
      return Merged::kInserted;
    }
    case Local::kNotOlder: return Merged::kLeft;
    case Local::kOlder: {
      Status st = ReplaceRow(stmts, merge.table, row, local->tied);
      if (!st.ok()) return Fail(st);
      return Merged::kUpdated;
    }
  }
  return Merged::kLeft;
}

bool IsLive(const TableStatements& stmts, const DumpRow& row) {
  DumpCell::Kind deleted = row.cells[stmts.deleted_column].kind;
  return deleted == DumpCell::kAbsent || deleted == DumpCell::kNull;
}

// What the second pass does with a row of a table with a live key.
enum class Plan : uint8_t {
  kMerge,   // merge as usual
  kSkip,    // written already, or the local copy stays
  kParked,  // the local copy is out of the index; the row replaces it
};

// The first pass over one row of a table with a live key: an incoming copy
// that retires a live local row is written now; a live local row that a live
// incoming copy replaces is marked deleted for the moment, with a change
// time of its own that neither the old nor the incoming one equals, so that
// no write of the two fires the change-time trigger.
Result<Plan> FirstPass(TableMerge& merge, Stmt& park, const DumpRow& row, ImportCounts& counts) {
  TableStatements& stmts = merge.stmts;
  Status checked = CheckRow(stmts, row);
  if (!checked.ok()) return Fail(checked);
  auto local = CompareWithLocal(stmts, merge.table, row, merge.scratch);
  if (!local) return Fail(local.error());
  if (local->age == Local::kNotOlder) return Plan::kSkip;
  if (local->age == Local::kMissing || !local->live) return Plan::kMerge;
  if (!IsLive(stmts, row)) {
    Status st = ReplaceRow(stmts, merge.table, row, local->tied);
    if (!st.ok()) return Fail(st);
    ++counts.updated;
    merge.Record(row);
    return Plan::kSkip;
  }
  // A store time here (CheckRow), or the empty time when the stored one is
  // empty too and the tie rule chose the incoming copy.
  std::string parked_time(ChangeTime(row, stmts.changed_column));
  parked_time += '~';
  Status st = park.BindText(1, parked_time);
  if (st.ok()) st = BindText(park, 2, row.Text(0));
  if (st.ok()) st = park.Run();
  park.Reset();
  if (!st.ok()) return Fail(st);
  return Plan::kParked;
}

// After a live row of a table with a live key failed to be written: when a
// live row of the store already holds its key, the conflict named by both
// ids; otherwise the failure itself. Past the first pass every live row of
// the store is part of the merged result, so such a row is a real conflict.
Status ExplainFailure(Db& db, const LiveKey& key, const TableStatements& stmts,
                      const SyncTable& table, const DumpRow& row, const ImportLabels& labels,
                      Status failure) {
  if (!IsLive(stmts, row)) return failure;
  auto other = db.Prepare(key.other_live_row);
  if (!other) return failure;
  Status st = BindText(*other, 1, row.Text(0));
  int index = 2;
  for (std::string_view column : key.columns) {
    if (st.ok()) st = BindCell(*other, index++, row, ColumnPosition(table, column), column);
  }
  if (!st.ok()) return failure;
  auto found = other->Step();
  if (!found || !*found) return failure;
  ConflictRow local{other->ColumnText(0), labels.local};
  ConflictRow incoming{row.Text(0), labels.incoming};
  if (labels.incoming_first) std::swap(local, incoming);
  return Status::Error(LiveConflictMessage(key, other->ColumnText(1), other->ColumnText(2), local,
                                           incoming, labels.git_file));
}

// Merges every row of one table; errors carry the table's name.
Status MergeTable(Db& db, TableMerge& merge, const DumpRows& rows, const ImportLabels& labels,
                  ImportCounts& counts) {
  const SyncTable& table = merge.table;
  TableStatements& stmts = merge.stmts;
  const LiveKey* key = FindLiveKey(table.name);
  DumpRow row{{}, rows};
  // A table that was empty has no live row to retire or replace.
  std::vector<Plan> plans;
  if (key != nullptr && !stmts.insert_first) {
    const std::string id(kIdColumn), changed(kChangedColumn), deleted(kDeletedColumn);
    auto park = db.Prepare("UPDATE " + std::string(table.name) + " SET " + deleted + "=?1, " +
                           changed + "=?1 WHERE " + id + "=?2");
    if (!park) return park.error().Wrap(table.name);
    plans.resize(rows.size(), Plan::kMerge);
    for (size_t r = 0; r < rows.size(); ++r) {
      rows.CopyRow(r, row.cells.data());
      auto plan = FirstPass(merge, *park, row, counts);
      if (!plan) return plan.error().Wrap(table.name);
      plans[r] = *plan;
    }
    stmts.local.Restart();
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const Plan plan = plans.empty() ? Plan::kMerge : plans[r];
    if (plan == Plan::kSkip) continue;
    rows.CopyRow(r, row.cells.data());
    Result<Merged> merged = Merged::kUpdated;
    if (plan == Plan::kParked) {
      Status st = BindAndRun(stmts.update, table, row, 1);
      if (!st.ok()) merged = Fail(st);
    } else {
      merged = MergeRow(merge, row);
    }
    if (!merged) {
      Status failure = merged.error();
      if (key != nullptr) failure = ExplainFailure(db, *key, stmts, table, row, labels, failure);
      return failure.Wrap(table.name);
    }
    if (*merged == Merged::kLeft) continue;
    ++(*merged == Merged::kInserted ? counts.inserted : counts.updated);
    merge.Record(row);
  }
  stmts.local.Restart();
  return Status();
}

// Refuses a table that gives one id twice: which copy a merge kept would
// depend on their order. An export writes ids in order, so a dump is
// checked in one pass and sorted only when it is not in order.
Status CheckUniqueIds(const SyncTable& table, const DumpRows& rows) {
  std::vector<std::string_view> ids;
  ids.reserve(rows.size());
  DumpRow row{{}, rows};
  bool ordered = true;
  for (size_t r = 0; r < rows.size(); ++r) {
    rows.CopyRow(r, row.cells.data());
    if (row.cells[0].kind != DumpCell::kText) continue;  // CheckRow refuses it
    if (!ids.empty() && row.Text(0) <= ids.back()) ordered = false;
    ids.push_back(row.Text(0));
  }
  if (ordered) return Status();
  std::ranges::sort(ids);
  auto twice = std::ranges::adjacent_find(ids);
  if (twice == ids.end()) return Status();
  return Status::Error(std::string(table.name) + ": datensatz " + Quote(*twice) +
                       " zweimal im Dump");
}

// The rows of the tables whose ids are derived from what a row belongs to
// (store/host_variables.h) must carry that id: so that one variable or
// membership is one row in every copy, never two live rows of one key.
// Columns 1 and 2 of each are the parts of its id.
Status CheckDerivedIds(size_t t, const DumpRows& rows) {
  if (!IsNeededTable(t)) return Status();
  const SyncTable& table = TableAt(t);
  using Derive = std::string (*)(std::string_view, std::string_view);
  const Derive derive = table.name == store::kHostVariableTable ? store::HostVariableId
                        : table.name == store::kHostGroupTable  ? store::HostGroupId
                                                                : store::GroupVariableId;
  std::array<DumpCell, kMaxSyncColumns> cells;
  for (size_t r = 0; r < rows.size(); ++r) {
    rows.CopyRow(r, cells.data());
    if (cells[0].kind != DumpCell::kText) continue;  // CheckRow refuses it
    const bool parts = cells[1].kind == DumpCell::kText && cells[2].kind == DumpCell::kText;
    const std::string_view id = rows.Text(cells[0]);
    if (parts && derive(rows.Text(cells[1]), rows.Text(cells[2])) == id) continue;
    return Status::Error(std::string(table.name) + ": datensatz " + Quote(id) +
                         ": id ist nicht die aus " + std::string(table.columns[1]) + " und " +
                         std::string(table.columns[2]) + " abgeleitete");
  }
  return Status();
}

// A dump that fills an empty table (a store's first import, a new peer's
// first sync) would pay the sync's triggers for each of its rows: twice the
// cost of the rows alone. Such a table gives up its bucket cache instead,
// and the next sync reads it whole.
Status ForgetBucketsBeforeBulk(Db& db, const SyncTable& table, size_t incoming) {
  if (incoming < kBulkRows) return Status();
  auto empty = TableEmpty(db, std::string(table.name));
  if (!empty) return empty.error();
  return *empty ? ForgetBuckets(db, table) : Status();
}

}  // namespace

Result<ImportCounts> Import(Db& db, InStream& in, const ImportLabels& labels) {
  // The whole dump is decoded and checked first, so a malformed one never
  // opens a transaction.
  auto dump = ReadDump(in);
  if (!dump) return Fail(dump.error());
  return ImportDump(db, *dump, labels);
}

Result<ImportCounts> ImportDump(Db& db, const Dump& decoded, const ImportLabels& labels) {
  const Dump* dump = &decoded;
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    Status st = CheckUniqueIds(TableAt(t), dump->tables[t]);
    if (st.ok()) st = CheckDerivedIds(t, dump->tables[t]);
    if (!st.ok()) return Fail(st);
  }

  store::ScopedPragma mapped(db, "mmap_size", kMappedBytes);
  uint64_t held = 0;
  for (const DumpRows& rows : dump->tables) held += rows.HeldBytes();
  store::ScopedPragma cache(db, "cache_size", ImportCacheKiB(held));
  // The merge reads each row before writing it. A deferred transaction
  // would fail at once, without waiting, when another process wrote between
  // its first read and its first write; taking the write lock at the start
  // waits out the busy timeout instead.
  auto tx = store::Transaction::BeginImmediate(db);
  if (!tx) return Fail(tx.error());
  auto limit = store::StoreNow(db, "+1 day");
  if (!limit) return Fail(limit.error());
  // A dump with the tables that a store holds only once they were needed
  // brings them into a store that lacks them; one without leaves it so.
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    if (!IsNeededTable(t) || !dump->named[t]) continue;
    Status created = store::CreateHostVariableTables(db);
    if (!created.ok()) return Fail(created);
    break;
  }
  ImportCounts counts;
  std::vector<TableMerge> merges;
  merges.reserve(kDumpTableCount);
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    if (dump->tables[t].empty()) continue;
    const SyncTable& table = TableAt(t);
    Status forgot = ForgetBucketsBeforeBulk(db, table, dump->tables[t].size());
    if (!forgot.ok()) return Fail(forgot.Wrap(table.name));
    auto stmts = PrepareTable(db, table);
    if (!stmts) return Fail(stmts.error().Wrap(table.name));
    TableMerge& merge = merges.emplace_back(table, std::move(*stmts), *limit);
    Status st = MergeTable(db, merge, dump->tables[t], labels, counts);
    if (!st.ok()) return Fail(st);  // the transaction rolls back as it goes
  }
  std::vector<WrittenRows> written;
  for (TableMerge& merge : merges) written.push_back(std::move(merge.written));
  Status checked = CollectWarnings(db, written, counts.warnings);
  if (!checked.ok()) return Fail(checked);
  Status committed = tx->Commit();
  if (!committed.ok()) return Fail(committed);
  return counts;
}

}  // namespace korvane::replication
