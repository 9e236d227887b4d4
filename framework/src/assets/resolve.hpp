#pragma once
// Turning a request URI of the private scheme into the path and the lookup keys it may name.

#include <array>
#include <string>
#include <string_view>

namespace fw::assets {

// "%XY" with two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view s);

// The request path: cut at "?"/"#", drop the scheme's prefix (a URI without it gives an empty
// path), one trailing "/", percent-decode into UTF-8 with U+FFFD, one leading "/"; empty means
// "index.html". Content types are chosen from this path.
std::string request_path(std::string_view uri, std::string_view prefix);

// "/" + the segments of `path` joined by "/". "\" separates too; empty and "." segments drop
// out; ".." stays as it is, so it can only miss.
std::string lookup_key(std::string_view path);

// The keys to try, in order: the path, path + ".html", path + "/index.html", "/index.html".
std::array<std::string, 4> candidate_keys(std::string_view path);

}  // namespace fw::assets
