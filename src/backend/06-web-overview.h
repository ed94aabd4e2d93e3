// The overview page: its template, prepared once from 06-overview.html
// before the server listens, and the page for the rows of the three queries.
#pragma once
#include <string>

#include "sqlite_db.h"

namespace korvane {

// Prepares the page template on the first call; later calls do nothing. A
// template that cannot be prepared is a fault of the build: the process
// ends at once with status 2.
void PrepareOverview();

// The page with the hosts, the latest operations and the secret references.
// A query that fails shows the rows it read before failing.
std::string OverviewPage(Db& db);

}  // namespace korvane
