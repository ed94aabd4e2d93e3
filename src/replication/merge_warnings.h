// What an import says about the merged result that no single command would
// have left: rows stamped far in the future, an operation "erfolg" without
// an item "ok", a live secret reference, variable or membership on a
// retired host. Each is about a
// row the merge wrote (or whose items or host it wrote). Runs on the
// caller's thread inside the import's transaction.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// The rows one table's merge wrote. Views into the dump, which outlives the
// warnings.
struct WrittenRows {
  std::string_view table;
  std::vector<std::string_view> ids;
  // Of the items (vorgang_position), the operation each belongs to, where
  // the dump gives it as a text: an item written touches its operation.
  std::vector<std::string_view> parents;
  int64_t future = 0;  // rows written with a change time after the limit
  std::string_view first_future_id;
  std::string_view first_future_time;

  // Notes a written row; `changed` is its change time when that is a text.
  void Record(std::string_view id, std::string_view changed, std::string_view future_limit);
};

// The column whose value a written row of the table adds to `parents`, or
// empty.
std::string_view ParentColumn(std::string_view table);

// Appends one "warnung: ..." line per finding to warnings: per table the
// rows from the future (the first by id), then the operations, then the
// variables and memberships (by host name, variables first, then key), then
// the secret references, each in id (or service and name) order.
Status CollectWarnings(store::Db& db, std::span<const WrittenRows> written,
                       std::vector<std::string>& warnings);

// Writes each line and a newline to err, in blocks rather than a write per
// line: a large import may warn about thousands of rows. A lost warning
// changes nothing in the store, so write faults are ignored.
void WriteWarnings(std::span<const std::string> lines, OutStream& err);

}  // namespace korvane::replication
