// Request targets and paths: a target split into its decoded path and raw
// query, and the clean form of a path (no empty, "." or ".." segments).
// Unclean paths are redirected to their clean form before any handler sees
// them. Plain functions of their arguments, safe from any thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvane::web {

// What a request target names: its path, percent-decoded, and its query as
// the client wrote it.
struct RequestPath {
  std::string path;
  bool has_query = false;  // a "?" stood in the target, perhaps with nothing after it
  std::string_view query;  // after the "?", a part of the target passed in
};

// The path and query of a target in origin form ("/a/b?q") or absolute form
// ("http://host:port/a/b?q", an empty path meaning "/"). nullopt for every
// other form ("*", "host:port", "a/b", "%7E") and for a path with a
// malformed percent escape ("/%zz", "/%4"): the request is malformed.
std::optional<RequestPath> ParseTarget(std::string_view target);

// The clean form of a decoded request path: rooted, doubled slashes, "."
// and ".." resolved lexically (never above the root), a trailing slash kept.
// "" gives "/".
std::string CleanPath(std::string_view path);

// A Location value for a clean path and the raw query of the request
// (without its "?"; has_query tells a bare "?" from none): the path
// percent-encoded, the query passed on with unsafe bytes encoded.
std::string RedirectLocation(std::string_view clean_path, bool has_query, std::string_view query);

}  // namespace korvane::web
