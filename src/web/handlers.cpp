// Routing by exact path after path cleaning; every answer is complete, with
// its status, headers and body.
#include "web/handlers.h"

#include <optional>
#include <string>
#include <utility>

#include "web/path.h"
#include "web/routes.h"

namespace korvane::web {

namespace {

Reply Redirect(const RequestPath& request, const std::string& clean) {
  Reply reply = BareReply(301);
  reply.location = RedirectLocation(clean, request.has_query, request.query);
  return reply;
}

Reply Ok(SharedText body, std::string_view content_type) {
  Reply reply;
  reply.content_type = content_type;
  reply.body = std::move(body);
  return reply;
}

}  // namespace

Reply Respond(StoreReader& reader, std::string_view target) {
  std::optional<RequestPath> request = ParseTarget(target);
  if (!request) return BareReply(400);
  std::string clean = CleanPath(request->path);
  if (clean != request->path) return Redirect(*request, clean);
  if (std::optional<size_t> route = FindRoute(request->path)) {
    auto body = reader.Body(*route);
    if (!body) return ErrorReply(500, body.error().message());
    return Ok(std::move(*body), Routes()[*route].handler->content_type);
  }
  return ErrorReply(404, "404 page not found");
}

}  // namespace korvane::web
