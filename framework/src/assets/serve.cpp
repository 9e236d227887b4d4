/*
 * Answers a request URI with the first stored asset that one of its candidate keys names. The URI
 * is reduced to a path once, the keys built from it are tried in order, and the first entry that
 * decodes becomes a 200 response. If none decodes, the response is a 500 that quotes the path.
 */
#include <string>

#include "entry_decode.hpp"
#include "framework/asset_table.hpp"
#include "framework/assets.hpp"
#include "framework/utf8.hpp"
#include "resolve.hpp"
#include "sniff.hpp"

namespace fw {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) noexcept {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

AssetResponse serve_asset(const AssetProvider& assets, std::string_view uri,
                          std::string_view prefix, std::string_view origin) {
  const std::string path = assets::request_path(uri, prefix);
  AssetResponse response;
  response.allow_origin = std::string(origin);
  for (const std::string& key : assets::candidate_keys(path)) {
    auto decoded = assets::decode_entry(assets.table(), key);
    if (!decoded) continue;
    std::vector<std::uint8_t>* bytes = &decoded->bytes;
    // Pages are served as text; invalid UTF-8 in one becomes U+FFFD.
    const bool checked = (decoded->flags & AssetStream::kValidUtf8) != 0;
    if (ends_with(key, ".html") && !checked && !utf8::is_valid(as_text(*bytes))) {
      const std::string text = utf8::lossy(as_text(*bytes));
      bytes->assign(text.begin(), text.end());
    }
    response.status = 200;
    // The type comes from the requested path, not from the key that hit: "about" may be found as
    // "/about.html" and still gets "text/html" as an unlisted extension. It must be computed
    // before the body is moved out, since sniffing reads the same bytes.
    response.content_type = std::string(assets::content_type(path, *bytes));
    response.body = std::move(*bytes);
    return response;
  }
  static constexpr std::string_view kMissing = "asset not found: ";
  response.status = 500;
  response.content_type = "text/plain";
  response.body.assign(kMissing.begin(), kMissing.end());
  response.body.insert(response.body.end(), path.begin(), path.end());
  return response;
}

}  // namespace fw
