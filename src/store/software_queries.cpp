// The latest install of each host and service, picked in one pass.
#include "store/software_queries.h"

#include <cstdint>
#include <unordered_map>

#include "base/json_write.h"

namespace korvane::store {

namespace {

struct Latest {
  std::string erstellt_am;
  int64_t rowid = 0;
  std::string id;
};

}  // namespace

Result<std::string> LatestInstalls(Db& db, std::optional<std::string_view> host_id) {
  auto stmt = db.Prepare(kSoftwareCandidates, {Param(host_id)});
  if (!stmt) return Fail(stmt.error());
  // Keyed by host id, a NUL, and the service: neither holds a NUL that
  // could make two keys one (SQLite texts end at one).
  std::unordered_map<std::string, Latest> latest;
  std::string key;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    key.assign(stmt->ColumnText(0));
    key += '\0';
    key += stmt->ColumnText(1);
    const std::string_view erstellt_am = stmt->ColumnText(2);
    const int64_t rowid = stmt->ColumnInt64(3);
    auto [it, added] = latest.try_emplace(key);
    Latest& best = it->second;
    if (!added && (erstellt_am < best.erstellt_am ||
                   (erstellt_am == best.erstellt_am && rowid < best.rowid))) {
      continue;
    }
    best.erstellt_am.assign(erstellt_am);
    best.rowid = rowid;
    best.id.assign(stmt->ColumnText(4));
  }
  std::string ids = "[";
  for (const auto& [unused, best] : latest) {
    if (ids.size() > 1) ids += ',';
    AppendJsonString(ids, best.id);
  }
  ids += ']';
  return ids;
}

}  // namespace korvane::store
