// The JSON body of the API endpoints, written straight from the result: one
// compact array of objects whose members are strings in byte order of names.
#include "web/api_json.h"

#include <utility>
#include <vector>

#include "base/json_write.h"

namespace korvane::web {

namespace {

// Each member's written name, with its comma and colon, and its column.
std::vector<std::pair<std::string, int>> Members(const store::Stmt& stmt) {
  std::vector<std::pair<std::string, int>> members;
  for (const auto& [name, column] : ColumnsByName(stmt)) {
    std::string key = members.empty() ? "" : ",";
    AppendJsonString(key, name);
    key += ':';
    members.emplace_back(std::move(key), column);
  }
  return members;
}

// The column's text as QueryRows has it, escaped; texts without a copy.
void AppendValue(std::string& out, const store::Stmt& stmt, int column) {
  const store::ValueType type = stmt.ColumnType(column);
  if (type == store::ValueType::kText || type == store::ValueType::kBlob) {
    AppendJsonString(out, stmt.ColumnText(column));
  } else {
    AppendJsonString(out, ColumnAsText(stmt, column));
  }
}

}  // namespace

Result<std::string> QueryJson(store::Db& db, std::string_view sql) {
  // One hold of the shared connection for the whole query, as in QueryRows.
  store::DbLock lock(db);
  auto stmt = db.Prepare(sql);
  if (!stmt) return Fail(stmt.error());
  const auto members = Members(*stmt);
  std::string out = "[";
  for (bool first = true;; first = false) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    if (!first) out += ',';
    out += '{';
    for (const auto& [key, column] : members) {
      out += key;
      AppendValue(out, *stmt, column);
    }
    out += '}';
  }
  out += "]\n";
  return out;
}

}  // namespace korvane::web
