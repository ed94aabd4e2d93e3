// Routing by exact path after path cleaning; every answer is complete, with
// its status, headers and body.
#include "web/handlers.h"

#include <optional>
#include <string>
#include <utility>

#include "web/path.h"

namespace korvane::web {

namespace {

// Answers a request target by checks in a fixed order: parse it, compare its path with the cleaned
// form, then try the JSON endpoints, the page and finally the 404. The first check that applies
// decides the reply. Bodies come from the StoreReader, and a failed read becomes a 500.
constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

struct Endpoint {
  std::string_view path;
  BodyKind body;
};

constexpr Endpoint kEndpoints[] = {
    {"/api/hosts", BodyKind::kHosts},
    {"/api/vorgaenge", BodyKind::kVorgaenge},
    {"/api/secrets", BodyKind::kSecrets},
};

// Compares the whole path, case included, so a longer path under an endpoint does not match.
// nullopt sends Respond on to the page and the 404.
std::optional<BodyKind> EndpointBody(std::string_view path) {
  for (const Endpoint& endpoint : kEndpoints) {
    if (endpoint.path == path) return endpoint.body;
  }
  return std::nullopt;
}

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
  // Runs before the routing, so a path that cleaning would change is redirected without reading
  // the store.
  if (clean != request->path) return Redirect(*request, clean);
  if (auto kind = EndpointBody(request->path)) {
    auto json = reader.Body(*kind);
    if (!json) return ErrorReply(500, json.error().message());
    return Ok(std::move(*json), kJson);
  }
  if (request->path == "/") {
    auto page = reader.Body(BodyKind::kPage);
    return page ? Ok(std::move(*page), kHtml) : ErrorReply(500, page.error().message());
  }
  return ErrorReply(404, "404 page not found");
}

}  // namespace korvane::web
