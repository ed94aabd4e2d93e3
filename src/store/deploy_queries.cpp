// Looking up live actions by their text.
#include "store/deploy_queries.h"

#include "base/quote.h"

namespace korvane::store {

Result<std::optional<std::string>> LookupLiveDeploy(Db& db, std::string_view aktion) {
  auto stmt = db.Prepare(kDeployByAktion, {aktion});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(std::string(stmt->ColumnText(0)));
}

Result<std::string> FindLiveDeploy(Db& db, std::string_view aktion) {
  auto id = LookupLiveDeploy(db, aktion);
  if (!id) return Fail(id.error());
  if (!*id) return Fail("deploy " + Quote(aktion) + " nicht gefunden");
  return std::move(**id);
}

Result<std::optional<std::string>> FindOptionalDeploy(Db& db, std::string_view aktion) {
  if (aktion.empty()) return std::optional<std::string>();
  auto id = FindLiveDeploy(db, aktion);
  if (!id) return Fail(id.error());
  return std::optional<std::string>(std::move(*id));
}

}  // namespace korvane::store
