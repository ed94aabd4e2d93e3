// Reading every result row of one statement: the loop of Prepare and Step
// that a reader would otherwise write again. Runs on the caller's thread
// with the handle it is given.
#pragma once
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Calls each(row) for every row of sql with params bound to its parameters
// 1, 2, ...; the first error of preparing or stepping ends it.
template <class Each>
Status EachRow(Db& db, std::string_view sql, Params params, Each&& each) {
  auto stmt = db.Prepare(sql, params);
  if (!stmt) return stmt.error();
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) return Status();
    each(*stmt);
  }
}

}  // namespace korvane::store
