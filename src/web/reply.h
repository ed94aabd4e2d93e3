// One answer of the web overview as the server sends it: the status, the few
// headers the overview uses, and a body that many answers may share. The
// head is written here, byte for byte, so every answer has one fixed form.
// A Reply is a plain value; its body is never changed once made, so replies
// may be copied to and sent from any thread.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace korvane::web {

// A body that answers share instead of copying it.
using SharedText = std::shared_ptr<const std::string>;

struct Reply {
  int status = 200;
  std::string_view content_type;  // no header when empty
  std::string location;           // no header when empty
  bool nosniff = false;           // "X-Content-Type-Options: nosniff"
  SharedText body;                // none: an empty body

  size_t BodySize() const { return body ? body->size() : 0; }
};

// The plain-text error answer: message and a line feed, nosniff.
Reply ErrorReply(int status, std::string_view message);

// An answer without a body (a redirect, a refused request).
Reply BareReply(int status);

// The status line and headers through the blank line; "Connection: close"
// when the connection ends after this answer. Content-Length is the body's
// size, also for the answer to HEAD, which leaves the body out.
std::string ReplyHead(const Reply& reply, bool close);

// What a client that asked for "Expect: 100-continue" waits for before it
// sends the body.
inline constexpr std::string_view kContinueHead = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace korvane::web
