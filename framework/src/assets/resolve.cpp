/*
 * Turns a request URI into keys for the asset table. request_path reduces the URI to a decoded
 * relative path, and candidate_keys expands such a path into four keys, each with one leading
 * slash and single separators.
 */
#include "resolve.hpp"

#include "framework/utf8.hpp"

namespace fw::assets {

namespace {
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits after
// it is kept as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string request_path(std::string_view uri, std::string_view prefix) {
  // The cut comes before decoding, so an encoded "%3F" stays part of the path.
  const std::size_t cut = uri.find_first_of("?#");
  if (cut != std::string_view::npos) uri = uri.substr(0, cut);
  std::string_view path;
  // A URI without the prefix leaves the path empty and so ends up as "index.html".
  if (uri.substr(0, prefix.size()) == prefix) path = uri.substr(prefix.size());
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  // Decoding can produce ill-formed bytes, so validity is tested only after it.
  if (!utf8::is_valid(decoded)) decoded = utf8::lossy(decoded);
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

// Splits at "/" and "\" and drops empty and "." segments, so "a//./b" becomes "/a/b". A ".."
// segment is kept as plain text.
std::string lookup_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    if (!seg.empty() && seg != ".") {
      key += '/';
      key.append(seg);
    }
    start = end + 1;
  }
  if (key.empty()) key = "/";
  return key;
}

// For "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and the fallback
// "/index.html".
std::array<std::string, 4> candidate_keys(std::string_view path) {
  std::string p(path);
  return {lookup_key(p), lookup_key(p + ".html"), lookup_key(p + "/index.html"),
          std::string("/index.html")};
}

}  // namespace fw::assets
