// Test support: a small HTTP/1.1 client over a plain socket, enough for the
// overview's answers (Content-Length, or a body that ends with the
// connection). One object is used by one thread; it keeps its connection
// open between requests when keep-alive is on, and reads interim (1xx)
// answers past.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::test {

struct HttpResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // The first header of that name (letter case ignored), "" when there is none.
  std::string get_header_value(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// An answer, or what kept it from coming.
class HttpResult {
 public:
  HttpResult(HttpResponse response) : response_(std::move(response)) {}
  static HttpResult Failure(std::string error) { return HttpResult(std::move(error)); }

  explicit operator bool() const { return response_.has_value(); }
  const HttpResponse* operator->() const { return &*response_; }
  const HttpResponse& operator*() const { return *response_; }
  const std::string& error() const { return error_; }

 private:
  explicit HttpResult(std::string error) : error_(std::move(error)) {}
  std::optional<HttpResponse> response_;
  std::string error_;
};

class HttpClient {
 public:
  // host is numeric: "127.0.0.1" or "::1".
  explicit HttpClient(int port, std::string host = "127.0.0.1");
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Off: every request asks for "Connection: close" and gets a connection
  // of its own.
  void set_keep_alive(bool on) { keep_alive_ = on; }

  HttpResult Get(const std::string& path) { return Send("GET", path); }
  HttpResult Head(const std::string& path) { return Send("HEAD", path); }
  HttpResult Post(const std::string& path, const std::string& body = "",
                  const std::string& type = "") {
    return Send("POST", path, body, type);
  }
  HttpResult Put(const std::string& path, const std::string& body, const std::string& type) {
    return Send("PUT", path, body, type);
  }
  HttpResult Patch(const std::string& path, const std::string& body, const std::string& type) {
    return Send("PATCH", path, body, type);
  }
  HttpResult Delete(const std::string& path) { return Send("DELETE", path); }
  HttpResult Options(const std::string& path) { return Send("OPTIONS", path); }
  // Any method token; a body goes with its Content-Length (and type, if given).
  HttpResult Send(const std::string& method, const std::string& target,
                  const std::string& body = "", const std::string& type = "");

  // For requests written by hand: sends bytes as they are on the connection
  // (opened when needed); then ReadResponse once per answer expected, with
  // head set for the answer to a HEAD request, which has no body.
  bool SendRaw(std::string_view bytes);
  HttpResult ReadResponse(bool head = false);

 private:
  bool Connect();
  void Disconnect();
  // More bytes into buffer_; false at the end of the stream or on an error.
  bool Fill();
  HttpResult ReadOne(bool head);

  int port_;
  std::string host_;
  bool keep_alive_ = false;
  int sock_ = -1;
  std::string buffer_;  // received and not yet taken
  std::string error_;   // why the last connect, send or read failed
};

}  // namespace korvane::test
