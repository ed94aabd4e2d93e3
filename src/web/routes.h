// The routes of the overview, in one table: each row's exact path, the list
// it serves and its handler. A list is a fixed query of the store and the
// section of the page template that shows it; its route serves its rows as
// JSON, and the page at "/" shows every route's list. So adding a list is
// one row: its JSON endpoint, its part of the page's data and its section
// name, which the template may then use, all follow from it. The table is
// constant; everything here is safe from any thread.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::web {

// A list of the overview. A route without a list has an empty name.
struct OverviewList {
  std::string_view name;   // also its section in the page template: {{#Hosts}}
  std::string_view query;  // its fixed query, from the table's src/store/*_queries.h
};

// A body made for a route: complete is false when a query failed, so that
// rows may be missing and the body must not be kept.
struct RouteBody {
  std::string text;
  bool complete = true;
};

// What answers on a route: how its body is made from the store for the
// route's list, and the body's Content-Type.
struct Handler {
  Result<RouteBody> (*make)(store::Db& db, const OverviewList& list);
  std::string_view content_type;
};

// The JSON body of the route's own list (web/api_json.h); the query's error
// when it fails.
extern const Handler kListJson;
// The page of every route's list (web/overview.h); the error of the first
// query that fails.
extern const Handler kOverviewPage;

struct Route {
  std::string_view path;  // clean (web/path.h) and matched exactly
  OverviewList list;
  const Handler* handler;
};

// The table, in a fixed order: a route's place in it names the route.
std::span<const Route> Routes();

// The place in Routes() of the route for path; nullopt when there is none.
std::optional<size_t> FindRoute(std::string_view path);

}  // namespace korvane::web
