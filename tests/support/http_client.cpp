// The test client: one socket, a receive buffer, and a reader of one answer
// at a time from it, so pipelined answers come out one by one.
#include "support/http_client.h"

#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvane::test {

namespace {

// Generous, for slow sanitizer builds; only bounds a wait, never asserted.
constexpr time_t kTimeoutSeconds = 30;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

// Reads errno, so it must run before any call that may change it, such as close.
std::string SystemError(const char* step) {
  std::string text = step;
  text += ": ";
  text += std::strerror(errno);
  return text;
}

// The header block's status and fields; an error text when it is malformed.
std::string ParseHead(std::string_view block, HttpResponse& response) {
  // The block ends before the blank line, so its last line has no CRLF and find returns npos
  // there; min turns that into the end of the block. A head without fields is a single line, and
  // the loop below never starts.
  size_t line_end = std::min(block.find("\r\n"), block.size());
  std::string_view status_line = block.substr(0, line_end);
  // The shortest line accepted is 12 characters, such as "HTTP/1.1 200": the version at 0 to 7,
  // the space at 8 and the status at 9 to 11.
  if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12 || status_line[8] != ' ') {
    return "malformed status line: " + std::string(status_line);
  }
  response.status = std::atoi(std::string(status_line.substr(9, 3)).c_str());
  for (size_t pos = line_end + 2; pos < block.size();) {
    size_t next = std::min(block.find("\r\n", pos), block.size());
    std::string_view line = block.substr(pos, next - pos);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return "malformed header line: " + std::string(line);
    response.headers.emplace_back(std::string(line.substr(0, colon)),
                                  Trimmed(line.substr(colon + 1)));
    pos = next + 2;
  }
  return "";
}

}  // namespace

std::string HttpResponse::get_header_value(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return "";
}

bool HttpResponse::has_header(std::string_view name) const {
  for (const auto& header : headers) {
    if (EqualsIgnoringCase(header.first, name)) return true;
  }
  return false;
}

HttpClient::HttpClient(int port, std::string host) : port_(port), host_(std::move(host)) {}

HttpClient::~HttpClient() { Disconnect(); }

bool HttpClient::Connect() {
  if (sock_ >= 0) return true;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // Numeric host and port only, so a test never depends on name lookup.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found);
      rc != 0) {
    error_ = ::gai_strerror(rc);
    return false;
  }
  sock_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{kTimeoutSeconds, 0};
  bool ok = sock_ >= 0 &&
            ::setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
            ::setsockopt(sock_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0 &&
            ::connect(sock_, found->ai_addr, found->ai_addrlen) == 0;
  // The error text is taken first, since freeaddrinfo and close may change errno.
  if (!ok) error_ = SystemError("connect");
  ::freeaddrinfo(found);
  if (!ok) Disconnect();
  return ok;
}

// Unread bytes go with the socket: left in buffer_, they would be taken for the start of the next
// connection's answer. error_ is kept, so callers can still report why the connection was dropped.
void HttpClient::Disconnect() {
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
  buffer_.clear();
}

bool HttpClient::SendRaw(std::string_view bytes) {
  if (!Connect()) return false;
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, so the loop goes on from the first unsent one.
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE, which would end
    // the test process.
    ssize_t n = ::send(sock_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = SystemError("send");
      Disconnect();
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Appends what one recv delivers, which may be a piece of an answer or several answers, so callers
// loop until they have enough.
bool HttpClient::Fill() {
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::recv(sock_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    error_ = n == 0 ? "connection closed by the server" : SystemError("recv");
    return false;
  }
}

HttpResult HttpClient::ReadResponse(bool head) {
  if (sock_ < 0) return HttpResult::Failure("not connected");
  HttpResult result = ReadOne(head);
  // After a failure it is unknown where the next answer starts, so the connection is dropped; the
  // next Send or SendRaw opens a new one.
  if (!result) Disconnect();
  return result;
}

// Takes one final answer from the front of buffer_ and leaves the bytes behind it for the next
// call, so a second pipelined answer may need no recv at all. The end of the body is decided in
// order: no body for HEAD, 204 and 304, then Content-Length, then the end of the connection.
HttpResult HttpClient::ReadOne(bool head) {
  for (;;) {
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill())
        return HttpResult::Failure(buffer_.empty() ? error_ : "answer cut short: " + error_);
    }
    HttpResponse response;
    std::string malformed = ParseHead(std::string_view(buffer_).substr(0, end), response);
    // Removes the head and the 4 bytes of the blank line. The response holds its own copies, so
    // nothing points into the erased part.
    buffer_.erase(0, end + 4);
    if (!malformed.empty()) return HttpResult::Failure(malformed);
    if (response.status >= 100 && response.status < 200) continue;  // interim, such as 100 Continue
    // Must come before the length is looked at: an answer to HEAD may state the Content-Length a
    // GET would have, and waiting for those bytes would end in a timeout.
    if (head || response.status == 204 || response.status == 304) return response;
    if (response.has_header("Transfer-Encoding")) {
      return HttpResult::Failure("unexpected Transfer-Encoding: " +
                                 response.get_header_value("Transfer-Encoding"));
    }
    if (!response.has_header("Content-Length")) {
      // The body ends with the connection.
      while (Fill()) {
      }
      response.body = std::move(buffer_);
      Disconnect();
      return response;
    }
    const size_t length =
        std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10);
    while (buffer_.size() < length) {
      if (!Fill()) return HttpResult::Failure("body cut short: " + error_);
    }
    // With length 5 and "helloHTTP/1.1 200" in the buffer, the body is "hello" and the rest stays
    // as the start of the next answer.
    response.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return response;
  }
}

// Sends one request and reads one answer. Answers still due from an earlier SendRaw must be read
// first, or the oldest of them would be returned here.
HttpResult HttpClient::Send(const std::string& method, const std::string& target,
                            const std::string& body, const std::string& type) {
  std::string request = method;
  request += ' ';
  request += target;
  request += " HTTP/1.1\r\nHost: ";
  // An IPv6 address needs brackets to set its colons apart from the port's: "::1" with port 8080
  // becomes "[::1]:8080".
  request += host_.find(':') == std::string::npos ? host_ : "[" + host_ + "]";
  request += ':';
  request += std::to_string(port_);
  request += "\r\n";
  if (!keep_alive_) request += "Connection: close\r\n";
  if (!type.empty()) request += "Content-Type: " + type + "\r\n";
  // An empty POST, PUT or PATCH still states "Content-Length: 0", which tells the server that no
  // body follows.
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n";
  request += body;
  if (!SendRaw(request)) return HttpResult::Failure(error_);
  HttpResult result = ReadResponse(method == "HEAD");
  if (!keep_alive_) Disconnect();
  return result;
}

}  // namespace korvane::test
