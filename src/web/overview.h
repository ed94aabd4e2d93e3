// The overview page at "/": its template, overview.html, prepared once before
// the server listens for the lists of the routes (web/routes.h), and the page
// filled with the rows of every route's list.
#pragma once
#include <span>

#include "base/embedded.h"
#include "base/status.h"
#include "store/sqlite_db.h"
#include "web/page_template.h"
#include "web/routes.h"

namespace korvane::web {

// The page templates compiled into the program (web/*.html), each under its
// bare file name.
std::span<const EmbeddedFile> TemplateFiles();

// overview.html among files, prepared with the routes' list names as the
// known sections. The error, prefixed with the file's name, when files lack
// it or it does not prepare (a section that no route's list is named by).
Result<PageTemplate> PrepareOverviewTemplate(std::span<const EmbeddedFile> files);

// Prepares the template from TemplateFiles() on the first call; later calls
// do nothing. A template that cannot be prepared is a fault of the build:
// the process ends at once with status 2.
void PrepareOverview();

// The page with every route's list, in the order of the routes. A query
// that fails shows the rows it read before failing and leaves the body
// incomplete. Safe from several threads; db as QueryRows (web/rows.h) takes it.
RouteBody RenderOverview(store::Db& db);

}  // namespace korvane::web
