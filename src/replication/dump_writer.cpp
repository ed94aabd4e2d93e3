// Export: formats each table's rows as they are stored, puts them in id
// order, tables and row members in name order, and hands the text on as it
// grows (base/staged_output.h), so that only one table's rows are held.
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

// The table's rowids in id order, read from the id index alone.
std::string IdOrderText(const SyncTable& table) {
  return "SELECT rowid FROM " + std::string(table.name) + " ORDER BY " + std::string(kIdColumn);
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

// The two queries of one table.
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

// Each rowid with its place in id order, sorted by rowid.
Result<std::vector<std::pair<int64_t, size_t>>> PlacesByRowid(store::Stmt& id_order) {
  std::vector<std::pair<int64_t, size_t>> places;
  for (;;) {
    auto row = id_order.Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    places.emplace_back(id_order.ColumnInt64(0), places.size());
  }
  std::ranges::sort(places);
  return places;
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

// Writes one table's array of row objects, in id order. Seeking every row
// in id order would jump about the file for each row; instead the rows are
// read in stored order into scratch and then copied out in the id index's
// order, which is exactly the order of "ORDER BY id".
Status DumpTable(TableQueries& queries, const SyncTable& table, MappedBuffer& scratch,
                 StagedOutput& text) {
  auto places = PlacesByRowid(queries.id_order);
  if (!places) return places.error();
  if (places->empty()) {
    text.Append("[]");
    return Status();
  }
  std::vector<RowText> rows(places->size());
  const RowLayout layout = LayoutOf(table);
  scratch.Truncate(0);
  auto place = places->begin();
  for (;;) {
    auto row = queries.scan.Step();
    if (!row) return row.error();
    if (!*row) break;
    const int64_t rowid = queries.scan.ColumnInt64(0);
    while (place != places->end() && place->first < rowid) ++place;
    // Both queries read one snapshot, so every row has its place.
    if (place == places->end() || place->first != rowid) {
      return Status::Error(std::string(table.name) + ": Zeile ohne Platz in der id-Reihenfolge");
    }
    const size_t offset = scratch.size();
    Status st = PutRow(queries.scan, table, layout, scratch);
    if (!st.ok()) return st;
    rows[place->second] = {offset, scratch.size() - offset};
  }
  text.Append("[\n");
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) text.Append(",\n");
    text.Append(scratch.view().substr(rows[r].offset, rows[r].size));
  }
  text.Append("\n  ]");
  return Status();
}

}  // namespace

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
    Status st = DumpTable(queries[t], TableAt(t), scratch, text);
    if (!st.ok()) return st;
    text.Append(k + 1 < by_name.size() ? ",\n" : "\n");
  }
  text.Append(" }\n}\n");
  scratch.Release();
  return text.Finish();
}

}  // namespace korvane::replication
