// queryRows: a fixed query's result as rows of texts keyed by column name.
// The statement belongs to the calling thread; the handle may be shared.
#include <sqlite3.h>

#include "backend/06-web.h"
#include "json_write.h"

namespace korvane {

namespace {

std::string ColumnAsText(const Stmt& stmt, int column) {
  switch (stmt.ColumnType(column)) {
    case SQLITE_NULL:
      return std::string();
    case SQLITE_INTEGER:
      return std::to_string(stmt.ColumnInt64(column));
    case SQLITE_FLOAT:
      return TextReal(stmt.ColumnDouble(column));
    default:  // text and BLOB alike: the bytes as stored
      return std::string(stmt.ColumnText(column));
  }
}

}  // namespace

RowsResult queryRows(Db& db, std::string_view sql) {
  RowsResult result;
  auto stmt = db.Prepare(sql);
  if (!stmt) {
    result.status = stmt.error();
    return result;
  }
  std::vector<std::string> names;
  for (int column = 0; column < stmt->ColumnCount(); ++column) {
    names.emplace_back(stmt->ColumnName(column));
  }
  for (;;) {
    auto has_row = stmt->Step();
    if (!has_row) {
      result.status = has_row.error();
      return result;
    }
    if (!*has_row) return result;
    Row row;
    for (int column = 0; column < stmt->ColumnCount(); ++column) {
      row.insert_or_assign(names[column], ColumnAsText(*stmt, column));
    }
    result.rows.push_back(std::move(row));
  }
}

}  // namespace korvane
