// Two dumps in export's own form (replication/dump_writer.h: one row
// object per block of lines, rows in id order, tables in name order)
// narrowed to the rows whose texts differ, so that a comparison of two
// versions of a large dump parses the few rows that changed instead of
// every row twice. A row whose text is the same in both is the same row
// with the same values; it is left out of both. Pure functions over the
// texts; thread-safe.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvane::replication {

struct NarrowedDumps {
  // Dumps in the same form holding, table by table, the rows of each text
  // that the other lacks or holds in another text, in the order they had:
  // what a comparison of the two by their rows' ids, change times and
  // values needs.
  std::string before;
  std::string after;
};

// Nothing when either text is not exactly in export's form (another
// framing, a table out of name order, a row without a text id or out of id
// order) or when memory runs out. The caller then reads the whole texts,
// whose reader reports what is wrong with them.
std::optional<NarrowedDumps> NarrowDumps(std::string_view before, std::string_view after);

}  // namespace korvane::replication
