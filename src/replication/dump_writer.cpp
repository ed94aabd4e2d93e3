// Export: formats each table's rows as they are stored, puts them in id
// order, tables and row members in name order, and hands the text on as it
// grows (base/staged_output.h), so that only one table's rows are held,
// and of a large table only those of one range of ids.
#include "replication/dump_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/mapped_buffer.h"
#include "base/staged_output.h"
#include "replication/catalogue.h"
#include "replication/dump_value.h"
#include "store/host_variables.h"

namespace korvane::replication {

namespace {

// The text before a member's value: the comma that ends the previous
// member, the line break, the indent and the quoted name. Kept in a fixed
// array so that it is copied as one block of kLeadRoom bytes, of which
// `size` count: room for names of up to 38 bytes (the longest has 15).
constexpr size_t kLeadRoom = 48;
struct Lead {
  char bytes[kLeadRoom] = {};
  size_t size = 0;
};

// The members of a table's row objects: catalogue positions in name order.
struct RowLayout {
  std::vector<int> order;
  std::vector<Lead> leads;
};

RowLayout LayoutOf(const SyncTable& table) {
  RowLayout layout;
  for (size_t i = 0; i < table.columns.size(); ++i) layout.order.push_back(static_cast<int>(i));
  std::ranges::sort(layout.order, {}, [&](int i) { return table.columns[static_cast<size_t>(i)]; });
  for (int i : layout.order) {
    std::string text = std::string(layout.leads.empty() ? "" : ",\n") + "    \"" +
                       std::string(table.columns[static_cast<size_t>(i)]) + "\": ";
    Lead& lead = layout.leads.emplace_back();
    text.copy(lead.bytes, sizeof lead.bytes);
    lead.size = text.size();
  }
  return layout;
}

// A table's rows in the order they are stored (rowid order), which reads
// the file front to back.
std::string ScanText(const SyncTable& table) {
  std::string sql = "SELECT rowid";
  for (std::string_view column : table.columns) {
    sql += ',';
    sql += column;
  }
  sql += " FROM ";
  sql += table.name;
  sql += " ORDER BY rowid";
  return sql;
}

// Which rows of a table one pass reads: those before the id ?1 (and those
// without an id, which sort first), those from ?1 to before ?2, or those
// from ?1 on.
enum class Range { kFirst, kMiddle, kLast };

// The rows of ScanText in one range of ids, read in stored order all the
// same: each row's id is compared, not looked up in the id index.
std::string ScanRangeText(const SyncTable& table, Range range) {
  std::string sql = ScanText(table);
  const std::string id(kIdColumn);
  const std::string where = range == Range::kFirst    ? id + " < ?1 OR " + id + " IS NULL"
                            : range == Range::kMiddle ? id + " >= ?1 AND " + id + " < ?2"
                                                      : id + " >= ?1";
  sql.insert(sql.rfind(" ORDER BY"), " NOT INDEXED WHERE " + where);
  return sql;
}

// The table's rowids and ids in id order, read from the id index alone.
std::string IdOrderText(const SyncTable& table) {
  return "SELECT rowid, " + std::string(kIdColumn) + " FROM " + std::string(table.name) +
         " ORDER BY " + std::string(kIdColumn);
}

// Writes one row member: its lead and its value, each value read once in
// its storage class and written straight into the buffer.
Status PutMember(MappedBuffer& text, const Lead& lead, const store::Value& value) {
  char* at = text.Room(kLeadRoom + DumpValueRoom(value));
  std::memcpy(at, lead.bytes, kLeadRoom);
  at = PutDumpValue(at + lead.size, value);
  if (at == nullptr) return Status::Error("unendliche Zahl hat keine JSON-Form");
  text.Advance(at);
  return Status();
}

struct TableQueries {
  store::Stmt id_order;
  store::Stmt scan;
};

// Where each row's text lies in the scratch buffer, by the row's place in
// id order.
struct RowText {
  size_t offset = 0;
  size_t size = 0;
};

// A large table is read in up to kMostPasses passes over its rows, each
// pass for a range of ids that begins at a multiple of kPassStep places in
// id order, so that only that range's row texts are held: one more pass
// over the 100,000 items of the benchmark's store reads them in about 8
// ms, where holding all their texts (45 MiB) cost more than that in fresh
// memory alone.
constexpr size_t kPassStep = 4096;
constexpr size_t kPassRows = 49152;
constexpr size_t kMostPasses = 4;

// The rows of a table by place in id order: the place of each rowid, and
// the ids at every kPassStep-th place. Rowids are mostly dense, so a place
// is found by its rowid in an array; a table whose rowids are spread more
// thinly keeps them sorted and searches them.
class Places {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  size_t size() const { return size_; }
  // The place of the row, or kNone for a rowid the id index did not give.
  uint32_t Find(int64_t rowid) const {
    if (!dense_.empty()) {
      if (rowid < first_ || rowid - first_ >= static_cast<int64_t>(dense_.size())) return kNone;
      return dense_[static_cast<size_t>(rowid - first_)];
    }
    auto at = std::ranges::lower_bound(sparse_, rowid, {}, &std::pair<int64_t, uint32_t>::first);
    return at != sparse_.end() && at->first == rowid ? at->second : kNone;
  }
  // The id at a multiple of kPassStep.
  const store::Value& StepId(size_t place) const { return step_ids_[place / kPassStep]; }

  static Result<Places> Read(store::Stmt& id_order);

 private:
  size_t size_ = 0;
  int64_t first_ = 0;
  std::vector<uint32_t> dense_;
  std::vector<std::pair<int64_t, uint32_t>> sparse_;
  std::vector<store::Value> step_ids_;  // ids at places 0, kPassStep, 2 * kPassStep, ...
  std::string step_bytes_;              // their texts, which step_ids_ point into
};

Result<Places> Places::Read(store::Stmt& id_order) {
  Places places;
  std::vector<std::pair<size_t, size_t>> spans;  // of texts in step_bytes_
  for (;;) {
    auto row = id_order.Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    const size_t place = places.sparse_.size();
    if (place >= kNone) return Fail("zu viele Zeilen fuer eine Tabelle");
    if (place % kPassStep == 0) {
      store::Value id = id_order.ColumnValue(1);
      if (id.type == store::ValueType::kText || id.type == store::ValueType::kBlob) {
        spans.emplace_back(places.step_bytes_.size(), id.text.size());
        places.step_bytes_ += id.text;
      }
      places.step_ids_.push_back(id);
    }
    places.sparse_.emplace_back(id_order.ColumnInt64(0), static_cast<uint32_t>(place));
  }
  size_t span = 0;
  for (store::Value& id : places.step_ids_) {
    if (id.type != store::ValueType::kText && id.type != store::ValueType::kBlob) continue;
    id.text = std::string_view(places.step_bytes_).substr(spans[span].first, spans[span].second);
    ++span;
  }
  places.size_ = places.sparse_.size();
  if (places.size_ == 0) return places;
  const auto [low, high] = std::ranges::minmax_element(places.sparse_);
  const uint64_t range = static_cast<uint64_t>(high->first) - static_cast<uint64_t>(low->first);
  if (range < 2 * places.size_) {
    places.first_ = low->first;
    places.dense_.assign(range + 1, kNone);
    for (const auto& [rowid, place] : places.sparse_) {
      places.dense_[static_cast<size_t>(rowid - places.first_)] = place;
    }
    places.sparse_ = {};
  } else {
    std::ranges::sort(places.sparse_);
  }
  return places;
}

// The places [begin, end) in id order that one pass writes.
struct Pass {
  size_t begin, end;
};

std::vector<Pass> PassesOf(size_t rows) {
  const size_t steps = (rows + kPassStep - 1) / kPassStep;
  const size_t passes = std::clamp<size_t>((rows + kPassRows - 1) / kPassRows, 1, kMostPasses);
  std::vector<Pass> out;
  for (size_t p = 0; p < passes; ++p) {
    out.push_back(
        {steps * p / passes * kPassStep, std::min(rows, steps * (p + 1) / passes * kPassStep)});
  }
  return out;
}

// Binds the id at a pass's boundary. REQUIRES: 0 < place < places.size().
Status BindBound(store::Stmt& stmt, int index, const Places& places, size_t place) {
  const store::Value& id = places.StepId(place);
  switch (id.type) {
    case store::ValueType::kText: return stmt.BindTextView(index, id.text);
    case store::ValueType::kBlob: return stmt.BindBlob(index, id.text);
    case store::ValueType::kInteger: return stmt.BindInt64(index, id.integer);
    case store::ValueType::kReal: return stmt.BindDouble(index, id.real);
    case store::ValueType::kNull: break;
  }
  // DumpTable reads a table with NULL ids at a pass's beginning in one pass.
  return stmt.BindNull(index);
}

// Writes one row object into scratch.
Status PutRow(store::Stmt& scan, const SyncTable& table, const RowLayout& layout,
              MappedBuffer& scratch) {
  scratch.Append("   {\n");
  for (size_t m = 0; m < layout.order.size(); ++m) {
    // Column 0 of the scan is the rowid.
    Status st = PutMember(scratch, layout.leads[m], scan.ColumnValue(layout.order[m] + 1));
    if (!st.ok()) {
      return st.Wrap(std::string(table.name) + "." +
                     std::string(table.columns[static_cast<size_t>(layout.order[m])]));
    }
  }
  scratch.Append("\n   }");
  return Status();
}

// Reads the rows of one pass in stored order into scratch, each at its
// place in id order.
Status ReadPass(store::Stmt& scan, const SyncTable& table, const RowLayout& layout,
                const Places& places, const Pass& pass, MappedBuffer& scratch,
                std::vector<RowText>& rows) {
  rows.assign(pass.end - pass.begin, RowText{});
  scratch.Truncate(0);
  size_t read = 0;
  for (;;) {
    auto row = scan.Step();
    if (!row) return row.error();
    if (!*row) break;
    const uint32_t place = places.Find(scan.ColumnInt64(0));
    // All queries read one snapshot, so every row has its place, and a
    // pass reads the rows of its places.
    if (place == Places::kNone || place < pass.begin || place >= pass.end) {
      return Status::Error(std::string(table.name) + ": Zeile ohne Platz in der id-Reihenfolge");
    }
    const size_t offset = scratch.size();
    Status st = PutRow(scan, table, layout, scratch);
    if (!st.ok()) return st;
    rows[place - pass.begin] = {offset, scratch.size() - offset};
    ++read;
  }
  if (read != rows.size()) {
    return Status::Error(std::string(table.name) + ": Zeile ohne Platz in der id-Reihenfolge");
  }
  return Status();
}

// Writes one table's array of row objects, in id order. Seeking every row
// in id order would jump about the file for each row; instead the rows are
// read in stored order into scratch and then copied out in the id index's
// order, which is exactly the order of "ORDER BY id": in one pass for a
// small table, for a large one in a few, each for a range of ids.
Status DumpTable(store::Db& db, TableQueries& queries, const SyncTable& table,
                 MappedBuffer& scratch, StagedOutput& text) {
  auto places = Places::Read(queries.id_order);
  if (!places) return places.error();
  if (places->size() == 0) {
    text.Append("[]");
    return Status();
  }
  std::vector<Pass> passes = PassesOf(places->size());
  // Ids that are NULL sort first, as many as there are: a range cannot
  // begin at one, so such a table is read in one pass.
  for (const Pass& pass : passes) {
    if (pass.begin > 0 && places->StepId(pass.begin).type == store::ValueType::kNull) {
      passes = {Pass{0, places->size()}};
      break;
    }
  }
  const RowLayout layout = LayoutOf(table);
  std::vector<RowText> rows;
  text.Append("[\n");
  for (const Pass& pass : passes) {
    store::Stmt range_scan;
    if (passes.size() > 1) {
      const Range range = pass.begin == 0              ? Range::kFirst
                          : pass.end == places->size() ? Range::kLast
                                                       : Range::kMiddle;
      auto prepared = db.Prepare(ScanRangeText(table, range));
      if (!prepared) return prepared.error();
      range_scan = std::move(*prepared);
      Status st = BindBound(range_scan, 1, *places, range == Range::kFirst ? pass.end : pass.begin);
      if (st.ok() && range == Range::kMiddle) st = BindBound(range_scan, 2, *places, pass.end);
      if (!st.ok()) return st;
    }
    store::Stmt& scan = passes.size() > 1 ? range_scan : queries.scan;
    Status st = ReadPass(scan, table, layout, *places, pass, scratch, rows);
    if (!st.ok()) return st;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r > 0 || pass.begin > 0) text.Append(",\n");
      text.Append(scratch.view().substr(rows[r].offset, rows[r].size));
    }
  }
  text.Append("\n  ]");
  return Status();
}

// The dump's text around the tables: its head, each table's name before
// its rows and what follows them, its end.
void PutTableName(StagedOutput& text, size_t t) {
  text.Append("  \"");
  text.Append(TableAt(t).name);
  text.Append("\": ");
}
void PutTableEnd(StagedOutput& text, size_t k, size_t count) {
  text.Append(k + 1 < count ? ",\n" : "\n");
}

// The positions of the first count tables (numbered as TableAt numbers
// them) in the order of their names, the order in which a dump holds them.
std::vector<size_t> TablesByName(size_t count) {
  std::vector<size_t> by_name(count);
  for (size_t t = 0; t < by_name.size(); ++t) by_name[t] = t;
  std::ranges::sort(by_name, {}, [](size_t t) { return TableAt(t).name; });
  return by_name;
}

// The listed rows of one table, each read by its id.
Status DumpListedRows(store::Db& db, const SyncTable& table, const std::vector<std::string>& ids,
                      StagedOutput& text) {
  if (ids.empty()) {
    text.Append("[]");
    return Status();
  }
  std::string sql = ScanText(table);
  sql.resize(sql.rfind(" ORDER BY"));
  sql += " WHERE ";
  sql += kIdColumn;
  sql += "=?";
  auto read = db.Prepare(sql);
  if (!read) return read.error();
  const RowLayout layout = LayoutOf(table);
  MappedBuffer scratch;
  bool first = true;
  for (const std::string& id : ids) {
    Status st = read->BindTextView(1, id);
    if (!st.ok()) return st;
    auto row = read->Step();
    if (!row) return row.error();
    if (*row) {
      scratch.Truncate(0);
      st = PutRow(*read, table, layout, scratch);
      if (!st.ok()) return st;
      text.Append(first ? "[\n" : ",\n");
      text.Append(scratch.view());
      first = false;
    }
    read->Reset();
  }
  text.Append(first ? "[]" : "\n  ]");
  return Status();
}

}  // namespace

Status ExportRows(store::Db& db, std::span<const std::vector<std::string>> ids, OutStream& out) {
  auto snapshot = store::Transaction::Begin(db);
  if (!snapshot) return snapshot.error();
  StagedOutput text(out);
  auto needed = store::HostVariableTablesExist(db);
  if (!needed) return needed.error();
  text.Append("{\n \"version\": 1,\n \"tables\": {\n");
  const auto by_name = TablesByName(*needed ? kDumpTableCount : kSyncTables.size());
  for (size_t k = 0; k < by_name.size(); ++k) {
    const size_t t = by_name[k];
    PutTableName(text, t);
    Status st = DumpListedRows(db, TableAt(t), ids[t], text);
    if (!st.ok()) return st;
    PutTableEnd(text, k, by_name.size());
  }
  text.Append(" }\n}\n");
  return text.Finish();
}

Status Export(store::Db& db, OutStream& out) {
  // The store is read through SQLite's own small page cache, not a memory
  // map: the export reads the file front to back, so a map would save
  // little, and every page of it would count as the process's memory.
  // All queries read one snapshot; nothing is written, so the transaction
  // is simply ended when it goes out of scope.
  auto snapshot = store::Transaction::Begin(db);
  if (!snapshot) return snapshot.error();
  // Every query is prepared in catalogue order before any is read, so that
  // a store without the schema reports the first catalogue table. The
  // tables a store holds only once they were needed are written when it
  // holds them. The rows are then written into the text in the order of
  // table names.
  auto needed = store::HostVariableTablesExist(db);
  if (!needed) return needed.error();
  const size_t count = *needed ? kDumpTableCount : kSyncTables.size();
  std::array<TableQueries, kDumpTableCount> queries;
  for (size_t t = 0; t < count; ++t) {
    auto id_order = db.Prepare(IdOrderText(TableAt(t)));
    if (!id_order) return id_order.error();
    auto scan = db.Prepare(ScanText(TableAt(t)));
    if (!scan) return scan.error();
    queries[t] = {std::move(*id_order), std::move(*scan)};
  }
  std::vector<size_t> by_name(count);
  for (size_t t = 0; t < by_name.size(); ++t) by_name[t] = t;
  std::ranges::sort(by_name, {}, [](size_t t) { return TableAt(t).name; });

  StagedOutput text(out);
  MappedBuffer scratch;
  text.Append("{\n \"version\": 1,\n \"tables\": {\n");
  for (size_t k = 0; k < by_name.size(); ++k) {
    const size_t t = by_name[k];
    text.Append("  \"");
    text.Append(TableAt(t).name);
    text.Append("\": ");
    Status st = DumpTable(db, queries[t], TableAt(t), scratch, text);
    if (!st.ok()) return st;
    text.Append(k + 1 < by_name.size() ? ",\n" : "\n");
  }
  text.Append(" }\n}\n");
  scratch.Release();
  return text.Finish();
}

}  // namespace korvane::replication
