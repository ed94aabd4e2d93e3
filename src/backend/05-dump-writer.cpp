// Export: writes the dump text straight from each table's query, columns in
// name order, tables read in catalogue order and emitted in name order.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "backend/05-sync.h"
#include "json_write.h"

namespace korvane {

namespace {

// The members of a table's row objects: catalogue positions in name order,
// each with the text that opens its line.
struct RowLayout {
  std::vector<int> order;
  std::vector<std::string> openers;  // `    "name": `
};

RowLayout LayoutOf(const SyncTable& table) {
  RowLayout layout;
  for (size_t i = 0; i < table.columns.size(); ++i) layout.order.push_back(static_cast<int>(i));
  std::ranges::sort(layout.order, {}, [&](int i) { return table.columns[static_cast<size_t>(i)]; });
  for (int i : layout.order) {
    layout.openers.push_back("    \"" + std::string(table.columns[static_cast<size_t>(i)]) + "\": ");
  }
  return layout;
}

std::string SelectText(const SyncTable& table) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ',';
    sql += table.columns[i];
  }
  sql += " FROM ";
  sql += table.name;
  sql += " ORDER BY id";
  return sql;
}

Status AppendValue(const Stmt& stmt, int column, std::string& out) {
  switch (stmt.ColumnType(column)) {
    case SQLITE_NULL:
      out += "null";
      return Status();
    case SQLITE_INTEGER: {
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, stmt.ColumnInt64(column)).ptr;
      out.append(digits, end);
      return Status();
    }
    case SQLITE_FLOAT: {
      auto real = JsonReal(stmt.ColumnDouble(column));
      if (!real) return Status::Error("unendliche Zahl hat keine JSON-Form");
      out += *real;
      return Status();
    }
    default:  // text, and a BLOB as a text of the same bytes
      AppendJsonString(out, stmt.ColumnText(column));
      return Status();
  }
}

// Appends the row objects of one table, in id order and joined by commas,
// to out: the inside of the table's array.
Status dumpTable(Db& db, const SyncTable& table, std::string& out) {
  auto stmt = db.Prepare(SelectText(table));
  if (!stmt) return stmt.error();
  const RowLayout layout = LayoutOf(table);
  const size_t last = layout.order.size() - 1;
  bool first = true;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) return Status();
    out += first ? "   {\n" : ",\n   {\n";
    first = false;
    for (size_t m = 0; m <= last; ++m) {
      out += layout.openers[m];
      Status st = AppendValue(*stmt, layout.order[m], out);
      if (!st.ok()) {
        return st.Wrap(std::string(table.name) + "." +
                       std::string(table.columns[static_cast<size_t>(layout.order[m])]));
      }
      out += m < last ? ",\n" : "\n";
    }
    out += "   }";
  }
}

}  // namespace

Status Export(Db& db, OutStream& out) {
  std::array<std::string, syncTables.size()> bodies;
  for (size_t t = 0; t < syncTables.size(); ++t) {
    Status st = dumpTable(db, syncTables[t], bodies[t]);
    if (!st.ok()) return st;
  }

  std::array<size_t, syncTables.size()> by_name;
  size_t total = 64;
  for (size_t t = 0; t < by_name.size(); ++t) {
    by_name[t] = t;
    total += bodies[t].size() + syncTables[t].name.size() + 16;
  }
  std::ranges::sort(by_name, {}, [](size_t t) { return syncTables[t].name; });

  std::string text;
  text.reserve(total);
  text += "{\n \"version\": 1,\n \"tables\": {\n";
  for (size_t k = 0; k < by_name.size(); ++k) {
    std::string& body = bodies[by_name[k]];
    text += "  \"";
    text += syncTables[by_name[k]].name;
    text += "\": ";
    if (body.empty()) {
      text += "[]";
    } else {
      text += "[\n";
      text += body;
      text += "\n  ]";
    }
    text += k + 1 < by_name.size() ? ",\n" : "\n";
    std::string().swap(body);  // the copy in text is all that is needed now
  }
  text += " }\n}\n";
  return out.Write(text);
}

}  // namespace korvane
