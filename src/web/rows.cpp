// QueryRows: a fixed query's result as rows of texts keyed by column name.
// The statement belongs to the calling thread; the handle may be shared.
#include <algorithm>
#include <map>

#include "base/json_write.h"
#include "web/rows.h"

namespace korvane::web {

Row::Row(std::initializer_list<value_type> members) {
  for (const value_type& member : members) insert_or_assign(member.first, member.second);
}

void Row::insert_or_assign(std::string_view name, std::string value) {
  if (members_.empty() || members_.back().first < name) {
    members_.emplace_back(std::string(name), std::move(value));
    return;
  }
  auto at = std::lower_bound(
      members_.begin(), members_.end(), name,
      [](const value_type& member, std::string_view key) { return member.first < key; });
  if (at != members_.end() && at->first == name) {
    at->second = std::move(value);
  } else {
    members_.emplace(at, std::string(name), std::move(value));
  }
}

Row::const_iterator Row::find(std::string_view name) const {
  auto at = std::lower_bound(
      members_.begin(), members_.end(), name,
      [](const value_type& member, std::string_view key) { return member.first < key; });
  return at != members_.end() && at->first == name ? at : members_.end();
}

std::string ColumnAsText(const store::Stmt& stmt, int column) {
  switch (stmt.ColumnType(column)) {
    case store::ValueType::kNull: return std::string();
    case store::ValueType::kInteger: return std::to_string(stmt.ColumnInt64(column));
    case store::ValueType::kReal: return TextReal(stmt.ColumnDouble(column));
    default:  // text and BLOB alike: the bytes as stored
      return std::string(stmt.ColumnText(column));
  }
}

std::vector<std::pair<std::string, int>> ColumnsByName(const store::Stmt& stmt) {
  std::map<std::string, int, std::less<>> by_name;
  for (int column = 0; column < stmt.ColumnCount(); ++column) {
    by_name.insert_or_assign(std::string(stmt.ColumnName(column)), column);
  }
  return {by_name.begin(), by_name.end()};
}

RowsResult QueryRows(store::Db& db, std::string_view sql) {
  RowsResult result;
  // One hold of the shared connection for the whole query: taking it at
  // every step and column read makes concurrent requests fight over it.
  store::DbLock lock(db);
  auto stmt = db.Prepare(sql);
  if (!stmt) {
    result.status = stmt.error();
    return result;
  }
  const auto columns = ColumnsByName(*stmt);
  for (;;) {
    auto has_row = stmt->Step();
    if (!has_row) {
      result.status = has_row.error();
      return result;
    }
    if (!*has_row) return result;
    Row row;
    row.reserve(columns.size());
    for (const auto& [name, column] : columns)
      row.insert_or_assign(name, ColumnAsText(*stmt, column));
    result.rows.push_back(std::move(row));
  }
}

}  // namespace korvane::web
