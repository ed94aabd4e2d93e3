// The head of every answer. Headers come in the byte order of their names:
// one fixed order for every answer, so clients and tests may compare heads
// byte for byte.
#include "web/reply.h"

namespace korvane::web {

namespace {

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "";
  }
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

}  // namespace

Reply ErrorReply(int status, std::string_view message) {
  std::string body(message);
  body += '\n';
  Reply reply;
  reply.status = status;
  reply.content_type = "text/plain; charset=utf-8";
  reply.nosniff = true;
  reply.body = std::make_shared<const std::string>(std::move(body));
  return reply;
}

Reply BareReply(int status) {
  Reply reply;
  reply.status = status;
  return reply;
}

std::string ReplyHead(const Reply& reply, bool close) {
  std::string head = "HTTP/1.1 ";
  head += std::to_string(reply.status);
  head += ' ';
  head += ReasonPhrase(reply.status);
  head += "\r\n";
  if (close) AppendHeader(head, "Connection", "close");
  AppendHeader(head, "Content-Length", std::to_string(reply.BodySize()));
  if (!reply.content_type.empty()) AppendHeader(head, "Content-Type", reply.content_type);
  if (!reply.location.empty()) AppendHeader(head, "Location", reply.location);
  if (reply.nosniff) AppendHeader(head, "X-Content-Type-Options", "nosniff");
  head += "\r\n";
  return head;
}

}  // namespace korvane::web
