// Requests of the private scheme on a small fixture table: resolution, fallbacks and content
// types against the request steps written out plainly, and the lookup against the table's keys.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets.hpp"
#include "fuzz_assets_fixture.hpp"
#include "require.hpp"
#include "resolve.hpp"
#include "sniff.hpp"

namespace {

using kelo::fuzz::require;

constexpr std::string_view prefix = "kelo://localhost";
constexpr std::string_view origin = "kelo://localhost";

const fw::AssetProvider& assets() {
  static const fw::AssetProvider provider(generated::fixture);
  return provider;
}

// The keys are gathered once through iterate(), a different way in than get(), so the two can be
// checked against each other.
const std::set<std::string>& keys() {
  static const std::set<std::string> all = [] {
    std::set<std::string> k;
    assets().iterate([&](std::string_view key, std::span<const std::uint8_t>) { k.emplace(key); });
    return k;
  }();
  return all;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bounds of the byte after a lead byte, and the sequence length; 0 when b leads nothing.
std::size_t lead(unsigned char b, unsigned char& low, unsigned char& high) {
  // These bounds fit most lead bytes. Four narrow them: E0 and F0 to shut out overlong forms, ED
  // to shut out surrogates, F4 to stay within U+10FFFF. C0, C1 and F5 upwards lead nothing.
  low = 0x80;
  high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) {
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// One U+FFFD for each maximal ill-formed subpart.
std::string lossy(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += s[i++];
      continue;
    }
    unsigned char low = 0;
    unsigned char high = 0;
    const std::size_t length = lead(b, low, high);
    std::size_t good = length == 0 ? 0 : 1;
    // `good` counts the bytes that fit so far. Only the second byte has the special bounds from
    // lead(); later ones need 80 to BF. The loop also stops at the end of the text, so a cut
    // sequence counts as ill-formed.
    while (good != 0 && good < length && i + good < s.size()) {
      const auto c = static_cast<unsigned char>(s[i + good]);
      if (c < (good == 1 ? low : 0x80) || c > (good == 1 ? high : 0xBF)) break;
      ++good;
    }
    if (good == length && length != 0) {
      out.append(s.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // The byte that broke the sequence is not skipped but read again. E2 82 41 gives one U+FFFD
      // for the first two bytes and keeps the "A", while ED A0 80 gives three, as A0 does not fit
      // after ED and neither A0 nor 80 leads anything.
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

std::string path_of(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string_view rest = uri.substr(0, prefix.size()) == prefix ? uri.substr(prefix.size()) : "";
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // An escape that is cut short or not hexadecimal stays as written. Decoding is a single pass:
    // "%2541" gives "%41", not "A".
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      decoded += rest[i];
    }
  }
  std::string path = lossy(decoded);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return path.empty() ? "index.html" : path;
}

std::string key_of(std::string_view path) {
  std::string key;
  std::string segment;
  // Running one step past the end flushes the last segment. Empty and "." segments vanish and a
  // backslash splits like a slash, so "a//./b\c" gives "/a/b/c"; ".." is kept as an ordinary name.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (!segment.empty() && segment != ".") key += "/" + segment;
      segment.clear();
    } else {
      segment += path[i];
    }
  }
  return key.empty() ? "/" : key;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view extension_type(std::string_view path) {
  // Without a dot the whole path is taken as the extension, so a file named "js" is
  // text/javascript. The comparison minds case and the last dot may sit in a directory name;
  // "a.JS" and "a.js/b" both fall to text/html.
  const std::string_view ext =
      path.substr(path.rfind('.') == std::string_view::npos ? 0 : path.rfind('.') + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr Row table[] = {{"js", "text/javascript"},
                                  {"mjs", "text/javascript"},
                                  {"css", "text/css"},
                                  {"less", "text/css"},
                                  {"sass", "text/css"},
                                  {"styl", "text/css"},
                                  {"csv", "text/csv"},
                                  {"html", "text/html"},
                                  {"ico", "image/vnd.microsoft.icon"},
                                  {"json", "application/json"},
                                  {"jsonld", "application/ld+json"},
                                  {"mp4", "video/mp4"},
                                  {"bin", "application/octet-stream"},
                                  {"rtf", "application/rtf"},
                                  {"svg", "image/svg+xml"},
                                  {"txt", "text/plain"}};
  for (const Row& row : table) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

std::string_view expected_type(std::string_view path, const std::vector<std::uint8_t>& body) {
  if (ends_with(path, ".svg")) return extension_type(path);
  const auto sniffed = fw::assets::sniff(body);
  if (sniffed && *sniffed != "text/plain") return *sniffed;
  return extension_type(path);
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// The first byte says whether the rest follows the scheme's prefix or is the whole URI.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string uri =
      (data[0] & 1u) != 0 ? std::string(rest) : std::string(prefix) + std::string(rest);

  // The same bytes as a file's contents: sniffing reads any bytes, and the rules compose.
  const std::vector<std::uint8_t> raw(data + 1, data + size);
  const auto sniffed = fw::assets::sniff(raw);
  require(!sniffed || sniffed->find('/') != std::string_view::npos, "a sniffed type is a type");
  require(fw::assets::content_type(rest, raw) == expected_type(rest, raw),
          "an .svg is never sniffed and a sniffed text/plain defers to the extension");

  const fw::AssetResponse got = fw::serve_asset(assets(), uri, prefix, origin);
  // Checked before the outcome is known, so it covers the 500 answer as well as the 200.
  require(got.allow_origin == origin, "every answer carries the application's origin");

  const std::string path = path_of(uri);
  // The path and the key are compared on their own first, so a difference is reported at the step
  // that made it and not as a wrong body.
  require(fw::assets::request_path(uri, prefix) == path, "the request path follows the steps");
  require(fw::assets::lookup_key(path) == key_of(path), "the lookup key follows the steps");
  std::optional<std::string> resolved;
  std::optional<std::vector<std::uint8_t>> bytes;
  // The first key that has bytes wins. For "docs" the order is "/docs", "/docs.html",
  // "/docs/index.html" and last "/index.html", so an unknown path gets the start page.
  for (const std::string& key : {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"),
                                 std::string("/index.html")}) {
    bytes = assets().get(key);
    require(!bytes || keys().count(key) == 1, "only the table's keys yield bytes");
    if (bytes) {
      resolved = key;
      break;
    }
  }
  // This needs a table without "/index.html", because that key is tried for every path.
  if (!resolved) {
    require(got.status == 500 && got.content_type == "text/plain" &&
                text(got.body) == "asset not found: " + path,
            "with nothing found the answer names the path");
    return 0;
  }
  std::vector<std::uint8_t> body = *bytes;
  // The resolved key decides, not the request path, so a page served as a fallback is repaired
  // too. Each ill-formed part becomes three bytes, which can change the body's length.
  if (ends_with(*resolved, ".html")) {
    const std::string page = lossy(text(body));
    body.assign(page.begin(), page.end());
  }
  require(got.status == 200, "a found asset is answered with 200");
  require(got.body == body, "the body is the first fallback's bytes, pages as UTF-8 text");
  // The type is worked out from the repaired body and the path as requested, not the resolved key:
  // if "a.js" falls back to a page that sniffing cannot name, the type is text/javascript.
  require(got.content_type == expected_type(path, body),
          "the type comes from the served bytes and the request path");
  return 0;
}
