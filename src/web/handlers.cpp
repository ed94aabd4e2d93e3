// Routing by exact path after path cleaning; every answer is complete, with
// its status, headers and body.
#include "web/handlers.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "web/api_json.h"
#include "web/overview.h"
#include "web/path.h"
#include "web/queries.h"

namespace korvane::web {

namespace {

struct Endpoint {
  std::string_view path;
  std::string_view query;
};

constexpr Endpoint kEndpoints[] = {
    {"/api/hosts", kHostsQuery},
    {"/api/vorgaenge", kVorgaengeQuery},
    {"/api/secrets", kSecretsQuery},
};

std::optional<std::string_view> EndpointQuery(std::string_view path) {
  for (const Endpoint& endpoint : kEndpoints) {
    if (endpoint.path == path) return endpoint.query;
  }
  return std::nullopt;
}

// The plain-text error answer; the library sets Content-Length from the body.
void AnswerError(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.headers.erase("Content-Length");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::string(message) + "\n", "text/plain; charset=utf-8");
}

// What set_content does, without copying a body that may be large.
void SetBody(httplib::Response& res, std::string body, const char* content_type) {
  res.body = std::move(body);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", content_type);
}

void AnswerRedirect(const httplib::Request& req, httplib::Response& res, const std::string& clean) {
  size_t mark = req.target.find('?');
  bool has_query = mark != std::string::npos;
  std::string_view query = has_query ? std::string_view(req.target).substr(mark + 1) : std::string_view();
  res.status = 301;
  res.set_header("Location", RedirectLocation(clean, has_query, query));
}

void AnswerJson(store::Db& db, std::string_view query, httplib::Response& res) {
  auto json = QueryJson(db, query);
  if (!json) {
    AnswerError(res, 500, json.error().message());
    return;
  }
  res.status = 200;
  SetBody(res, std::move(*json), "application/json; charset=utf-8");
}

}  // namespace

void AnswerRequest(store::Db& db, const httplib::Request& req, httplib::Response& res) {
  std::string clean = CleanPath(req.path);
  if (clean != req.path) {
    AnswerRedirect(req, res, clean);
  } else if (auto query = EndpointQuery(req.path)) {
    AnswerJson(db, *query, res);
  } else if (req.path == "/") {
    res.status = 200;
    SetBody(res, OverviewPage(db), "text/html; charset=utf-8");
  } else {
    AnswerError(res, 404, "404 page not found");
  }
}

}  // namespace korvane::web
