// Whether a page's URL belongs to the application's own origin.

#include "framework/acl.hpp"

namespace fw::acl {
namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The URL's own origin test, without blob unwrapping.
bool plain_is_local(std::string_view url, const AppOrigin& origin) {
  if (origin.scheme.empty() || origin.host.empty()) return false;
  // A URL the engine hands over is already normalised: spaces, controls or backslashes mean
  // it is not one we can read safely, so it is remote.
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\') return false;
  }
  std::size_t colon = 0;
  if (url.empty() || !is_alpha(url[0])) return false;
  for (colon = 1; colon < url.size() && url[colon] != ':'; ++colon) {
    const char c = url[colon];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  if (colon >= url.size()) return false;
  const std::string_view scheme = url.substr(0, colon);
  if (scheme != origin.scheme && (origin.secure_scheme.empty() || scheme != origin.secure_scheme))
    return false;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Exact comparison: userinfo ("@"), a port (":", even the default one), other case or a
  // longer host all differ from the bare host.
  return authority == origin.host;
}

}  // namespace

bool is_local(std::string_view url, const AppOrigin& origin) {
  constexpr std::string_view blob = "blob:";
  // One level only: "blob:blob:..." has the inner scheme "blob", never ours.
  if (url.substr(0, blob.size()) == blob) return plain_is_local(url.substr(blob.size()), origin);
  return plain_is_local(url, origin);
}

}  // namespace fw::acl
