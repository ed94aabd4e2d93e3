// What differs between two versions of a dump, record by record: the rows
// of the later one that the earlier lacks or holds with another change time,
// each with its table, id, readable name and kind (neu, geaendert,
// stillgelegt). For the summary of `abgleich`, which names what came in and
// what went out. Pure functions over dump texts; thread-safe.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane::replication {

struct RecordChange {
  std::string table;
  std::string id;
  std::string name;  // as `aenderungen` names the row
  std::string kind;  // "neu", "geaendert" or "stillgelegt"
};

// The records that after changed against before, and whether after holds
// everything of before: each of its rows, with a later change time, or the
// same time and the same values.
struct DumpComparison {
  std::vector<RecordChange> changes;
  bool covers = true;
};

// As ChangedRecords, with covers. Two texts in export's own layout are
// compared by the rows whose texts differ (replication/dump_row_texts.h),
// any other text is read whole: the result is the same.
Result<DumpComparison> CompareDumps(std::string_view before, std::string_view after);

// The rows of after that before lacks (neu) or holds with another change
// time (stillgelegt when after retired it, else geaendert), in catalogue
// order of their tables, then by name and id. An empty text counts as a dump
// without rows; a text that is no dump gives the reader's error.
Result<std::vector<RecordChange>> ChangedRecords(std::string_view before, std::string_view after);

}  // namespace korvane::replication
