// The overview page: its template, prepared once from overview.html
// before the server listens, and the page for the rows of the three queries.
#pragma once
#include <span>
#include <string>

#include "base/embedded.h"

#include "store/sqlite_db.h"

namespace korvane::web {

// The page templates compiled into the program (web/*.html), each under its
// bare file name.
std::span<const EmbeddedFile> TemplateFiles();

// Prepares the page template on the first call; later calls do nothing. A
// template that cannot be prepared is a fault of the build: the process
// ends at once with status 2.
void PrepareOverview();

struct OverviewPage {
  std::string html;
  bool complete = true;  // false when a query failed, so a section may lack rows
};

// The page with the hosts, the latest operations and the secret references.
// A query that fails shows the rows it read before failing.
OverviewPage RenderOverview(store::Db& db);

}  // namespace korvane::web
