// The answers of the web overview for one request target: 400 for a target
// that is malformed, the redirect of unclean paths, the body of a route
// (web/routes.h) and the 404 for the rest. The same for every method.
#pragma once
#include <string_view>

#include "web/reply.h"
#include "web/store_reader.h"

namespace korvane::web {

// The answer to a request for target; reads the store through reader,
// never writes it.
Reply Respond(StoreReader& reader, std::string_view target);

}  // namespace korvane::web
