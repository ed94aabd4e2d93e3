// Request paths in clean form: no empty, "." or ".." segments. Unclean paths
// are redirected to their clean form before any handler sees them.
#pragma once
#include <string>
#include <string_view>

namespace korvane::web {

// The clean form of a decoded request path: rooted, doubled slashes, "."
// and ".." resolved lexically (never above the root), a trailing slash kept.
// "" gives "/".
std::string CleanPath(std::string_view path);

// A Location value for a clean path and the raw query of the request
// (without its "?"; has_query tells a bare "?" from none): the path
// percent-encoded, the query passed on with unsafe bytes encoded.
std::string RedirectLocation(std::string_view clean_path, bool has_query, std::string_view query);

}  // namespace korvane::web
