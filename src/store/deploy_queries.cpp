// Looking up live actions by their text.
#include "store/deploy_queries.h"

#include "base/quote.h"
#include "store/ids.h"

namespace korvane::store {

Result<std::optional<std::string>> LookupLiveDeploy(Db& db, std::string_view aktion) {
  return FirstId(db, kDeployByAktion, {aktion});
}

Result<std::string> FindLiveDeploy(Db& db, std::string_view aktion) {
  // Two layers come back: the outer result fails when the statement does, while a text without a
  // live row succeeds with nullopt. Only here does that become an error.
  auto id = LookupLiveDeploy(db, aktion);
  if (!id) return Fail(id.error());
  if (!*id) return Fail("deploy " + Quote(aktion) + " nicht gefunden");
  return std::move(**id);
}

Result<std::optional<std::string>> FindOptionalDeploy(Db& db, std::string_view aktion) {
  // Returned before any lookup, since FindLiveDeploy would report an empty text without a live row
  // as not found.
  if (aktion.empty()) return std::optional<std::string>();
  auto id = FindLiveDeploy(db, aktion);
  if (!id) return Fail(id.error());
  return std::optional<std::string>(std::move(*id));
}

}  // namespace korvane::store
