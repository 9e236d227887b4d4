// Whether a page's URL belongs to the application's own origin.

#include "framework/acl.hpp"

namespace fw::acl {
namespace {

// True when `url` is "<scheme>://<host>" followed by its end or by a path, query or fragment.
// Exact comparison: userinfo ("@"), a port (":", even the default one), other case or a longer
// host all make the authority differ from the bare host.
bool has_origin(std::string_view url, std::string_view scheme, std::string_view host) {
  constexpr std::string_view separator = "://";
  if (scheme.empty()) return false;
  if (url.size() < scheme.size() + separator.size() + host.size()) return false;
  if (url.substr(0, scheme.size()) != scheme) return false;
  url.remove_prefix(scheme.size());
  if (url.substr(0, separator.size()) != separator) return false;
  url.remove_prefix(separator.size());
  if (url.substr(0, host.size()) != host) return false;
  url.remove_prefix(host.size());
  return url.empty() || url.front() == '/' || url.front() == '?' || url.front() == '#';
}

// The URL's own origin test, without blob unwrapping.
bool plain_is_local(std::string_view url, const AppOrigin& origin) {
  if (origin.host.empty()) return false;
  if (!has_origin(url, origin.scheme, origin.host) &&
      !has_origin(url, origin.secure_scheme, origin.host))
    return false;
  // A URL the engine hands over is already normalised: spaces, controls or backslashes mean
  // it is not one we can read safely, so it is remote.
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\') return false;
  }
  return true;
}

}  // namespace

bool is_local(std::string_view url, const AppOrigin& origin) {
  constexpr std::string_view blob = "blob:";
  // One level only: "blob:blob:..." has the inner scheme "blob", never ours.
  if (url.substr(0, blob.size()) == blob) return plain_is_local(url.substr(blob.size()), origin);
  return plain_is_local(url, origin);
}

}  // namespace fw::acl
