// Serve: sets up the HTTP server of the overview and runs it until listening
// fails. Every connection runs on its own thread; all share the one handle.
#include "web/web.h"

#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "web/handlers.h"
#include "web/listen_address.h"
#include "web/overview.h"
#include "web/connection_threads.h"

namespace korvane::web {

namespace {

constexpr std::string_view kBodyMethods[] = {"POST", "PUT", "PATCH", "DELETE"};

// Whether the library will read a body for this request before routing it.
// Such requests go to the routes below, which drain the body first, so its
// bytes are never taken for the next request on the connection.
bool CarriesBody(const httplib::Request& req) {
  bool body_method = false;
  for (std::string_view method : kBodyMethods) body_method = body_method || req.method == method;
  if (!body_method) return false;
  return ::strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0 ||
         req.get_header_value<uint64_t>("Content-Length") > 0;
}

void DropBody(const httplib::ContentReader& read) {
  read([](const char*, size_t) { return true; });
}

// Answers are always sent whole: the library would otherwise cut any answer,
// a 404 or 500 too, to the byte ranges a Range header asks for. Ignoring
// Range is allowed, and the request object the library hands out is its own
// non-const one, so clearing the parsed ranges is sound.
void AnswerWhole(store::Db& db, const httplib::Request& req, httplib::Response& res) {
  const_cast<httplib::Request&>(req).ranges.clear();
  AnswerRequest(db, req, res);
}

void Route(httplib::Server& server, store::Db& db) {
  server.set_pre_routing_handler([&db](const httplib::Request& req, httplib::Response& res) {
    if (CarriesBody(req)) return httplib::Server::HandlerResponse::Unhandled;
    AnswerWhole(db, req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto with_body = [&db](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& read) {
    DropBody(read);
    AnswerWhole(db, req, res);
  };
  // Every path; the pattern is matched only for requests that carry a body.
  const std::string any_path = R"([\s\S]*)";
  server.Post(any_path, with_body);
  server.Put(any_path, with_body);
  server.Patch(any_path, with_body);
  server.Delete(any_path, with_body);
}

// Plain address reuse only: a port that another server listens on must fail.
void ReuseAddress(socket_t sock) {
  int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

Status ListenError(std::string_view address, std::string_view step, int error) {
  std::string text = "listen tcp " + std::string(address) + ": " + std::string(step);
  if (error != 0) text += ": " + std::string(std::strerror(error));
  return Status::Error(text);
}

}  // namespace

Status Serve(store::Db& db, std::string_view address, OutStream& out) {
  PrepareOverview();
  // The line goes out before listening, so it is there when listening fails.
  (void)out.Write("Korvane-Overview (read-only) auf http://" + std::string(address) +
                  "  \u2013 API: /api/hosts|vorgaenge|secrets  \u2013 Strg+C beendet\n");
  auto listen = ParseListenAddress(address);
  if (!listen) return listen.error();

  httplib::Server server;
  server.new_task_queue = [] { return new ConnectionThreads(); };
  server.set_socket_options(ReuseAddress);
  // The library sends headers and body in separate writes; with Nagle's
  // algorithm on, each answer on a kept-alive connection waits for the
  // client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  Route(server, db);

  errno = 0;
  if (!server.bind_to_port(listen->host, listen->port)) return ListenError(address, "bind", errno);
  errno = 0;
  server.listen_after_bind();
  return ListenError(address, "accept", errno);
}

}  // namespace korvane::web
