// Listing rows through the column writer; nothing is flushed on an error.
#include "inventory/listing.h"

#include <string>

#include "base/column_writer.h"
#include "base/terminal_stream.h"

namespace korvane::inventory {

Status ListRows(store::Db& db, OutStream& out, std::string_view sql, std::string_view header,
                std::string_view none, std::initializer_list<std::string_view> params) {
  auto stmt = db.Prepare(sql);
  if (!stmt) return stmt.error();
  // SQLite numbers parameters from 1, while the result columns read below start at 0.
  int index = 1;
  for (std::string_view param : params) {
    Status bound = stmt->BindText(index++, param);
    if (!bound.ok()) return bound;
  }
  ColumnWriter writer(out);
  // The header goes in before the first step, so an empty result prints the header and then the
  // none line.
  Status st = writer.Write(header);
  if (!st.ok()) return st;
  bool any = false;
  std::string line;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    any = true;
    line.clear();
    for (int column = 0; column < stmt->ColumnCount(); ++column) {
      // Tabs go between columns, not after the last: values a, b and c give "a\tb\tc\n". The
      // header must separate its titles the same way to line up.
      if (column > 0) line += '\t';
      AppendValue(line, stmt->ColumnText(column), out);
    }
    line += '\n';
    st = writer.Write(line);
    if (!st.ok()) return st;
  }
  if (!any) {
    st = writer.Write(none);
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

}  // namespace korvane::inventory
