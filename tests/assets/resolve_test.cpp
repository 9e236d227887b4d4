/*
 * Checks how a request URI becomes the keys that are looked up in the asset table. request_path
 * strips the prefix, query and fragment and decodes the rest, lookup_key normalizes the result
 * into a key, and candidate_keys lists the fallbacks in order. Each function is tested on its own
 * with literal strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "resolve.hpp"

namespace {

using fw::assets::lookup_key;
using fw::assets::percent_decode;
using fw::assets::request_path;
using std::string_literals::operator""s;

// The UTF-8 form of U+FFFD, the character that replaces bytes which are not valid UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(RequestPath, FollowsTheSchemeRules) {
  struct Case {
    std::string uri, prefix, path;
  };
  const std::string p = "kelo://localhost";
  const Case cases[] = {
      {"kelo://localhost/", p, "index.html"},
      {"kelo://localhost", p, "index.html"},
      {"", p, "index.html"},
      {"kelo://localhost/login/", p, "login"},
      {"kelo://localhost/login//", p, "login/"},
      {"kelo://localhost//", p, "index.html"},
      {"kelo://localhost///", p, "/"},
      {"kelo://localhost/x/rates/index.txt?_rsc=1a2b", p, "x/rates/index.txt"},
      {"kelo://localhost/a#frag?q", p, "a"},
      {"kelo://localhost/a/?q=/x/", p, "a"},
      {"kelo://localhost/a%3Fb", p, "a?b"},
      {"other://localhost/login", p, "index.html"},
      {"kelo://LocalHost/login", p, "index.html"},
      {"kelo://localhostlogin", p, "login"},
      {"http://kelo.localhost/login", "http://kelo.localhost", "login"},
      {"kelo://localhost/_next/%28app%29/page.js", p, "_next/(app)/page.js"},
      {"kelo://localhost/a%2Fb", p, "a/b"},
      {"kelo://localhost/a%2f", p, "a/"},
      {"kelo://localhost/%2F", p, "/"},
      {"kelo://localhost/a%", p, "a%"},
      {"kelo://localhost/a%4", p, "a%4"},
      {"kelo://localhost/a%zz%", p, "a%zz%"},
      {"kelo://localhost/%00x", p, "\0x"s},
      {"kelo://localhost/%C0%80", p, kFffd + kFffd},
      {"kelo://localhost/%FF.svg", p, kFffd + ".svg"},
      {"kelo://localhost/\xFF\xFE", p, kFffd + kFffd},
      {"kelo://localhost/%D9%86%D8%B1%D8%AE", p, "\xD9\x86\xD8\xB1\xD8\xAE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_path(c.uri, c.prefix), c.path) << c.uri;
  }
}

TEST(LookupKey, JoinsSegmentsAndKeepsDotDot) {
  struct Case {
    std::string path, key;
  };
  // Both slashes separate segments, and empty and "." segments vanish: "a//b/./c/" becomes
  // "/a/b/c". A ".." is kept as an ordinary segment and never removes the one before it, so
  // "a/../b" does not turn into "/b".
  const Case cases[] = {
      {"index.html", "/index.html"},
      {"a/b", "/a/b"},
      {"a\\b", "/a/b"},
      {"a//b/./c/", "/a/b/c"},
      {"\\\\a\\.\\b", "/a/b"},
      {"../../etc/passwd", "/../../etc/passwd"},
      {"a/../b", "/a/../b"},
      {"...", "/..."},
      {".", "/"},
      {"", "/"},
      {"(app)/x.js", "/(app)/x.js"},
      {"a\0b"s, "/a\0b"s},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_key(c.path), c.key) << c.path;
}

// The order decides what is served: the exact name, the page with .html, the folder's index and
// last the start page.
TEST(LookupKey, TriesTheFourKeysInOrder) {
  const auto keys = fw::assets::candidate_keys("login");
  EXPECT_EQ(keys[0], "/login");
  EXPECT_EQ(keys[1], "/login.html");
  EXPECT_EQ(keys[2], "/login/index.html");
  EXPECT_EQ(keys[3], "/index.html");
}

TEST(LookupKey, HandlesThousandsOfSegments) {
  std::string path;
  // Repeats "../", "./" and "a\" in turn. The "./" pieces disappear, so the key starts with
  // "/../a/" and goes on in that pattern through thousands of segments.
  for (int i = 0; i < 20000; ++i) path += i % 3 == 0 ? "../" : i % 3 == 1 ? "./" : "a\\";
  const std::string key = lookup_key(path);
  EXPECT_EQ(key.find("/./"), std::string::npos);
  EXPECT_EQ(key.substr(0, 6), "/../a/");
}

}  // namespace
