// The route table and its two handlers. The JSON endpoints are named in the
// start-up line of web.cpp too, which is a fixed text.
#include "web/routes.h"

#include <utility>

#include "store/host_queries.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"
#include "web/api_json.h"
#include "web/overview.h"

namespace korvane::web {

namespace {

Result<RouteBody> ListJson(store::Db& db, const OverviewList& list) {
  auto json = QueryJson(db, list.query);
  if (!json) return Fail(json.error());
  return RouteBody{.text = std::move(*json), .complete = true};
}

Result<RouteBody> Page(store::Db& db, const OverviewList&) { return RenderOverview(db); }

}  // namespace

const Handler kListJson = {.make = ListJson, .content_type = "application/json; charset=utf-8"};
const Handler kOverviewPage = {.make = Page, .content_type = "text/html; charset=utf-8"};

namespace {

constexpr Route kRoutes[] = {
    {.path = "/", .list = {}, .handler = &kOverviewPage},
    {.path = "/api/hosts",
     .list = {.name = "Hosts", .query = store::kHostOverview},
     .handler = &kListJson},
    {.path = "/api/vorgaenge",
     .list = {.name = "Vorgaenge", .query = store::kVorgangOverview},
     .handler = &kListJson},
    {.path = "/api/secrets",
     .list = {.name = "Secrets", .query = store::kSecretOverview},
     .handler = &kListJson},
};

}  // namespace

std::span<const Route> Routes() { return kRoutes; }

std::optional<size_t> FindRoute(std::string_view path) {
  for (size_t route = 0; route < std::size(kRoutes); ++route) {
    if (kRoutes[route].path == path) return route;
  }
  return std::nullopt;
}

}  // namespace korvane::web
