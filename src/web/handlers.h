// The answers of the web overview for one request: the redirect of unclean
// paths, the three JSON endpoints, the page at "/" and the 404 for the rest.
#pragma once
#include <httplib.h>

#include "store/sqlite_db.h"

namespace korvane::web {

// Answers req alike for every method; reads the store, never writes it.
void AnswerRequest(store::Db& db, const httplib::Request& req, httplib::Response& res);

}  // namespace korvane::web
