// Lexical path cleaning as a path-cleaning router does it, and the encoding
// of the redirect target so that it decodes back to the clean path.
#include "web/path.h"

#include <vector>

namespace korvane::web {

namespace {

// The segments of a rooted path after resolving "", "." and "..".
std::vector<std::string_view> CleanSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(pos, slash - pos);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    pos = slash + 1;
  }
  return segments;
}

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

void AppendPercent(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string CleanPath(std::string_view path) {
  std::string clean;
  for (std::string_view segment : CleanSegments(path)) {
    clean += '/';
    clean += segment;
  }
  if (clean.empty()) return "/";
  if (path.ends_with('/')) clean += '/';
  return clean;
}

std::string RedirectLocation(std::string_view clean_path, bool has_query, std::string_view query) {
  std::string location;
  for (unsigned char c : clean_path) {
    // Reserved characters that mean nothing special inside a path stay as
    // they are; "?" and "#" would end it, so they are encoded like the rest.
    if (Unreserved(c) || std::string_view("/$&+,:;=@").find(static_cast<char>(c)) != std::string_view::npos) {
      location += static_cast<char>(c);
    } else {
      AppendPercent(location, c);
    }
  }
  if (!has_query) return location;
  location += '?';
  for (unsigned char c : query) {
    // The query travels as the client wrote it; only bytes that may not
    // stand in a header line are encoded.
    if (c <= 0x20 || c >= 0x7F) {
      AppendPercent(location, c);
    } else {
      location += static_cast<char>(c);
    }
  }
  return location;
}

}  // namespace korvane::web
