// Fuzzes request targets, path cleaning and the redirect target: a target
// that is taken gives a rooted path and a query cut from the target; the
// clean form is rooted, has no empty, "." or ".." segment, is its own clean
// form, and the Location built from it is a safe header value that decodes
// back to it.
#include <optional>
#include <string>

#include "targets.h"
#include "web/path.h"

namespace korvane::fuzz {

namespace {

// Whether path is rooted and none of its segments is "", "." or "..";
// the empty last segment of a trailing slash is allowed.
bool IsClean(std::string_view path) {
  if (!path.starts_with('/')) return false;
  if (path == "/") return true;
  size_t pos = 1;
  for (;;) {
    size_t slash = path.find('/', pos);
    std::string_view segment =
        path.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
    if (slash == std::string_view::npos) return segment != "." && segment != "..";
    if (segment.empty() || segment == "." || segment == "..") return false;
    pos = slash + 1;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes %XX escapes; nullopt when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

void CheckLocation(const std::string& clean, bool has_query, std::string_view query) {
  std::string location = web::RedirectLocation(clean, has_query, query);
  for (unsigned char c : location) {
    Require(c > 0x20 && c < 0x7F, "Location holds a byte that may not stand in a header");
  }
  // "//host" or "/\host" would send a browser to another site.
  Require(location.starts_with('/'), "Location is not rooted");
  Require(location.size() < 2 || (location[1] != '/' && location[1] != '\\'),
          "Location points to another host");
  size_t end = location.find('?');
  std::string_view path_part = std::string_view(location).substr(0, end);
  Require(path_part.find('#') == std::string_view::npos, "a fragment mark in the Location path");
  std::optional<std::string> decoded = PercentDecode(path_part);
  Require(decoded.has_value(), "malformed escape in the Location path");
  Require(*decoded == clean, "Location path does not decode to the clean path");
  Require((end != std::string::npos) == has_query, "query mark lost or added");
  // A query without escapes of its own must arrive as the client wrote it.
  if (has_query && query.find('%') == std::string_view::npos) {
    Require(PercentDecode(location.substr(end + 1)) == std::string(query),
            "query changed on its way");
  }
}

// The target's parts: the path decodes from the target's text before the
// query, and the query is the target's text after the first "?".
void CheckTarget(std::string_view target) {
  std::optional<web::RequestPath> parsed = web::ParseTarget(target);
  if (!parsed) return;
  Require(parsed->path.starts_with('/'), "a taken target gives a path without root");
  size_t mark = target.find('?');
  Require(parsed->has_query == (mark != std::string_view::npos),
          "query mark lost or added in the target");
  if (parsed->has_query)
    Require(parsed->query == target.substr(mark + 1), "the query is not the target's rest");
  if (target.starts_with('/')) {
    Require(PercentDecode(target.substr(0, mark)) == parsed->path,
            "the path is not the target's, decoded");
  }
}

}  // namespace

// Input: the decoded request path, then optionally a NUL byte and the raw
// query; the path is also tried as a request target.
int FuzzWebPath(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string_view path = input.substr(0, nul);
  bool has_query = nul != std::string_view::npos;
  std::string_view query = has_query ? input.substr(nul + 1) : std::string_view();

  CheckTarget(path);
  std::string clean = web::CleanPath(path);
  Require(IsClean(clean), "the clean form has an empty, \".\" or \"..\" segment or no root");
  Require(web::CleanPath(clean) == clean, "cleaning is not idempotent");
  if (IsClean(path)) Require(clean == path, "a clean path was changed, so it would be redirected");
  if (clean != "/") {
    Require(clean.ends_with('/') == path.ends_with('/'), "trailing slash lost or added");
  }
  CheckLocation(clean, has_query, query);
  return 0;
}

}  // namespace korvane::fuzz
