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

// The page with the hosts, the latest operations and the secret references.
// A query that fails shows the rows it read before failing.
std::string OverviewPage(store::Db& db);

}  // namespace korvane::web
