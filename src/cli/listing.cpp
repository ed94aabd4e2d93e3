// Listing rows through the column writer; nothing is flushed on an error.
#include "cli/listing.h"

#include "base/column_writer.h"
#include "base/terminal_stream.h"

namespace korvane::cli {

using store::Db;
using store::Params;
using store::Stmt;

// Prints query results as aligned text. ListRows has a RowFormat turn each row into one
// tab-separated line and passes the lines to a ColumnWriter, flushed only after the last row.
// ListBlocks repeats this for several listings on one stream.
void AppendColumns(const Stmt& row, const OutStream& out, std::string& line) {
  for (int column = 0; column < row.ColumnCount(); ++column) {
    if (column > 0) line += '\t';
    AppendValue(line, row.ColumnText(column), out);
  }
}

Status ListRows(Db& db, OutStream& out, const Listing& listing, Params params,
                const RowFormat& format) {
  auto stmt = db.Prepare(listing.sql, params);
  if (!stmt) return stmt.error();
  ColumnWriter writer(out);
  Status st = writer.Write(listing.header);
  if (!st.ok()) return st;
  bool any = false;
  std::string line;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    any = true;
    line.clear();
    format(*stmt, out, line);
    line += '\n';
    st = writer.Write(line);
    if (!st.ok()) return st;
  }
  if (!any) {
    st = writer.Write(listing.none);
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

Status ListBlocks(Db& db, OutStream& out, std::span<const Listing> blocks, Params params) {
  for (const Listing& block : blocks) {
    // Comparing addresses finds the first block, which gets no blank line before it.
    if (&block != blocks.data()) {
      Status st = out.Write("\n");
      if (!st.ok()) return st;
    }
    // Each block is flushed on its own, so an error in the second leaves the first printed.
    Status st = ListRows(db, out, block, params);
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane::cli
