// The overview page at "/": its template, overview.html, whose sections are
// the lists of the routes (web/routes.h), prepared once before the server
// listens; and the page filled with the rows of every route's list.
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
// it or it does not prepare (a section that names no route's list).
Result<PageTemplate> PrepareOverviewTemplate(std::span<const EmbeddedFile> files);

// Prepares the template from TemplateFiles() on the first call and returns
// that preparation's error on every call; safe from several threads at once.
// The template is compiled into the program, so an error is a fault of the
// build, not of any input.
Status PrepareOverview();

// The page with every route's list; the first failing query's error, so
// that no page shows a list cut short. Safe from several threads; db as
// QueryRows (web/rows.h) takes it.
// REQUIRES: PrepareOverview() has returned success.
Result<RouteBody> RenderOverview(store::Db& db);

}  // namespace korvane::web
