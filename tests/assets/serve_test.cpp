/*
 * Drives fw::serve_asset with request URIs against the embedded fixture table and checks status,
 * content type, allowed origin and body. The two table tests send their rows through
 * expect_served, which compares the body with the fixture file read from disk at run time, so the
 * embedded table and KELO_FIXTURE_DIR must hold the same content. A path that matches nothing is
 * expected to give status 200 with the root index.html, not an error. The later tests cover what
 * that comparison can't: replaced bytes in pages, repeated requests, and another prefix and
 * origin.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/assets.hpp"
#include "test_assets_fixture.hpp"
#include "test_util.hpp"

namespace {

using kelo_test::read_bytes;
using kelo_test::text;
using std::string_literals::operator""s;

// Prefix and origin are separate arguments of serve_asset that have the same text here. The
// answer's allow_origin is checked against kOrigin.
constexpr std::string_view kPrefix = "kelo://localhost";
constexpr std::string_view kOrigin = "kelo://localhost";

// KELO_FIXTURE_DIR must be a string literal, since it is joined to "/" by the preprocessor's
// literal concatenation; rel therefore has no leading slash. A file that can't be opened reads as
// an empty string, so a mistyped name shows up as a body mismatch.
std::string fixture(const std::string& rel) {
  return read_bytes(KELO_FIXTURE_DIR "/" + rel);
}

// One request with its expected answer. file and type are independent: /brand/missing.svg expects
// the bytes of index.html, yet keeps image/svg+xml from the extension it asked for.
struct Case {
  std::string uri;
  std::string file;  // fixture file whose bytes are served
  std::string type;
};

// Uses EXPECT rather than ASSERT, so a bad row reports all its mismatches and the rows after it
// still run.
void expect_served(const fw::AssetProvider& assets, const Case& c) {
  const fw::AssetResponse r = fw::serve_asset(assets, c.uri, kPrefix, kOrigin);
  // Some URIs are over 100000 bytes long or hold NUL and invalid UTF-8, so the message shows at
  // most 120 bytes of them, escaped.
  const std::string shown = testing::PrintToString(c.uri.substr(0, 120));
  EXPECT_EQ(r.status, 200) << shown;
  EXPECT_EQ(r.content_type, c.type) << shown;
  EXPECT_EQ(r.allow_origin, kOrigin) << shown;
  EXPECT_EQ(text(r.body), fixture(c.file)) << shown;
}

// The query and fragment are dropped, percent escapes are decoded (%28app%29 finds the directory
// "(app)"), and a slash at the end is ignored, even after a file name. A path that names a
// directory gets the index.html in it.
TEST(ServeAsset, ResolvesRoutesAndTypes) {
  const fw::AssetProvider assets(generated::fixture);
  const std::string app = "kelo://localhost/_next/static/chunks/app/";
  const Case cases[] = {
      {"kelo://localhost/", "index.html", "text/html"},
      {"kelo://localhost", "index.html", "text/html"},
      {"kelo://localhost/index", "index.html", "text/html"},
      {"kelo://localhost/index.txt", "index.txt", "text/plain"},
      {"kelo://localhost/login", "login/index.html", "text/html"},
      {"kelo://localhost/login/", "login/index.html", "text/html"},
      {"kelo://localhost/login?x=1#top", "login/index.html", "text/html"},
      {"kelo://localhost/login/index.txt", "login/index.txt", "text/plain"},
      {"kelo://localhost/x/rates/index.txt?_rsc=3kq9z", "x/rates/index.txt", "text/plain"},
      {"kelo://localhost/x/rates", "x/rates/index.html", "text/html"},
      {"kelo://localhost/a/b/c", "index.html", "text/html"},
      {"kelo://localhost/_next/static/chunks/missing.js", "index.html", "text/html"},
      {"kelo://localhost/brand/missing.svg", "index.html", "image/svg+xml"},
      {"kelo://localhost/brand/kelo.svg", "brand/kelo.svg", "image/svg+xml"},
      {"kelo://localhost/manifest.webmanifest", "manifest.webmanifest", "text/html"},
      {app + "%28app%29/layout-1.js", "_next/static/chunks/app/(app)/layout-1.js",
       "text/javascript"},
      {app + "(app)/dashboard/page-3f2a.js", "_next/static/chunks/app/(app)/dashboard/page-3f2a.js",
       "text/javascript"},
      {"kelo://localhost/_next/static/css/a2b944d27df9cf7e.css",
       "_next/static/css/a2b944d27df9cf7e.css", "text/css"},
      {"kelo://localhost/_next/static/media/vazir.woff2", "_next/static/media/vazir.woff2",
       "application/font-woff"},
      {"kelo://localhost/404.html", "404.html", "text/html"},
      {"kelo://localhost/404/index.html", "404/index.html", "text/html"},
      {"kelo://localhost/404", "404.html", "text/html"},
      {"kelo://localhost/broken/index.txt", "broken/index.txt", "text/plain"},
      {"kelo://localhost/x/rates/index.txt/", "x/rates/index.txt", "text/plain"},
  };
  for (const Case& c : cases) expect_served(assets, c);
  // The two files are equal, so the /404 row above passes whichever of them the lookup picks.
  EXPECT_EQ(fixture("404.html"), fixture("404/index.html"));
}

// Malformed, hostile or very long paths must still give a normal answer: either the file that the
// cleaned path names, or the root page.
TEST(ServeAsset, BadPathsResolveOrFallBack) {
  const fw::AssetProvider assets(generated::fixture);
  std::string many;
  // Gives a path of 5000 segments and 10000 bytes.
  for (int i = 0; i < 5000; ++i) many += "a/";
  std::string ups;
  for (int i = 0; i < 3000; ++i) ups += "../";
  const std::string css = "_next/static/css/a2b944d27df9cf7e.css";
  // The row with \0 needs the s suffix: without it the string would end at "login" and find the
  // login page instead of falling back. C0 AE is an overlong encoding of "." and must not be read
  // as one. ED A0 80 encodes a surrogate, which is invalid in UTF-8, but the .svg after it still
  // decides the type.
  const Case cases[] = {
      // ".." stays in the key, so it can name nothing and falls back.
      {"kelo://localhost/login/../index.txt", "index.html", "text/html"},
      {"kelo://localhost/%2e%2e/%2e%2e/etc/passwd", "index.html", "text/html"},
      {"kelo://localhost/..%2F..%2Findex.txt", "index.html", "text/html"},
      {"kelo://localhost/" + ups + "index.txt", "index.html", "text/html"},
      {"kelo://localhost/..\\..\\index.txt", "index.html", "text/html"},
      // Decoded separators and backslashes split segments like "/".
      {"kelo://localhost/login%2Findex.txt", "login/index.txt", "text/plain"},
      {"kelo://localhost/_next\\static\\css\\a2b944d27df9cf7e.css", css, "text/css"},
      {"kelo://localhost/_next%5Cstatic%5Ccss%5Ca2b944d27df9cf7e.css", css, "text/css"},
      {"kelo://localhost//_next//static/./css/a2b944d27df9cf7e.css", css, "text/css"},
      // Bytes that name no key.
      {"kelo://localhost/login%00", "index.html", "text/html"},
      {"kelo://localhost/login\0/x"s, "index.html", "text/html"},
      {"kelo://localhost/%C0%AE%C0%AE/index.txt", "index.html", "text/html"},
      {"kelo://localhost/\xC0\xAE\xC0\xAE/login", "index.html", "text/html"},
      {"kelo://localhost/%ED%A0%80.svg", "index.html", "image/svg+xml"},
      {"kelo://localhost/login%", "index.html", "text/html"},
      {"kelo://localhost/%", "index.html", "text/html"},
      {"kelo://localhost/%%%41", "index.html", "text/html"},
      {"kelo://localhost/" + many, "index.html", "text/html"},
      {"kelo://localhost/" + std::string(100000, 'x'), "index.html", "text/html"},
      // A URI of another origin has no path of its own.
      {"kelo://evil.example/login", "index.html", "text/html"},
      {"kelo://LOCALHOST/login", "index.html", "text/html"},
      {"", "index.html", "text/html"},
  };
  for (const Case& c : cases) expect_served(assets, c);
}

// The page in the fixture holds a byte sequence that is not valid UTF-8, and it is served with
// U+FFFD (EF BF BD) in its place. The body thus differs from the file, so the text is spelled out
// here instead of using expect_served. The broken/index.txt row above is served unchanged.
TEST(ServeAsset, PagesAreServedAsUtf8Text) {
  const fw::AssetProvider assets(generated::fixture);
  const auto r = fw::serve_asset(assets, "kelo://localhost/broken", kPrefix, kOrigin);
  EXPECT_EQ(r.content_type, "text/html");
  // The literal is split after \xBD because a hex escape takes every hex digit that follows, and
  // "b" is one.
  EXPECT_EQ(text(r.body),
            "<!DOCTYPE html><p>a\xEF\xBF\xBD"
            "b</p>\n");
}

// The first body is overwritten with zeros before the second request, so a second answer that
// relied on the first buffer would differ from the file.
TEST(ServeAsset, DecompressesAgainOnEveryRequest) {
  const fw::AssetProvider assets(generated::fixture);
  auto first = fw::serve_asset(assets, "kelo://localhost/login", kPrefix, kOrigin);
  first.body.assign(first.body.size(), 0);  // a caller may consume its buffer
  const auto second = fw::serve_asset(assets, "kelo://localhost/login", kPrefix, kOrigin);
  EXPECT_EQ(text(second.body), fixture("login/index.html"));
}

TEST(ServeAsset, WindowsOriginUsesItsOwnPrefix) {
  const fw::AssetProvider assets(generated::fixture);
  const auto r = fw::serve_asset(assets, "http://kelo.localhost/login/index.txt",
                                 "http://kelo.localhost", "http://kelo.localhost");
  EXPECT_EQ(r.allow_origin, "http://kelo.localhost");
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(text(r.body), fixture("login/index.txt"));
}

}  // namespace
