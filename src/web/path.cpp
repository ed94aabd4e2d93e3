// Splitting a request target, lexical path cleaning as a path-cleaning
// router does it, and the encoding of the redirect target so that it decodes
// back to the clean path.
#include "web/path.h"

#include <vector>

namespace korvane::web {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// text with every %XX replaced by its byte; nullopt when a "%" is not
// followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] != '%') {
      decoded += text[pos];
      continue;
    }
    if (pos + 2 >= text.size()) return std::nullopt;
    int high = HexValue(text[pos + 1]);
    int low = HexValue(text[pos + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    pos += 2;
  }
  return decoded;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// What follows the scheme and host of an absolute-form target
// ("http://host:port/p?q" gives "/p?q"); nullopt when target is not in that
// form or names no host.
std::optional<std::string_view> AfterAuthority(std::string_view target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!StartsWithIgnoringCase(target, scheme)) continue;
    std::string_view rest = target.substr(scheme.size());
    size_t end = rest.find_first_of("/?");
    if (end == 0 || rest.empty()) return std::nullopt;
    return end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return std::nullopt;
}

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

std::optional<RequestPath> ParseTarget(std::string_view target) {
  std::string_view rest = target;
  if (!target.starts_with('/')) {
    auto after = AfterAuthority(target);
    if (!after) return std::nullopt;
    rest = *after;
  }
  RequestPath parsed;
  size_t mark = rest.find('?');
  if (mark != std::string_view::npos) {
    parsed.has_query = true;
    parsed.query = rest.substr(mark + 1);
  }
  auto path = PercentDecode(rest.substr(0, mark));
  if (!path) return std::nullopt;
  parsed.path = path->empty() ? "/" : std::move(*path);
  return parsed;
}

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
    if (Unreserved(c) ||
        std::string_view("/$&+,:;=@").find(static_cast<char>(c)) != std::string_view::npos) {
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
