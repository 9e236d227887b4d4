/*
 * Checks what is served when a stored asset cannot be decoded. A small table is built in memory,
 * one of its streams is damaged, and the same table is then queried directly through AssetProvider
 * and as a request through serve_asset. The direct query must report the asset as absent. The
 * request must move on to the next candidate key and answer with status 500 only when none is
 * left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/asset_table.hpp"
#include "framework/assets.hpp"
#include "in_memory.hpp"
#include "test_util.hpp"

namespace {

using kelo_test::bytes;
using kelo_test::text;

using Damage = std::function<void(assetgen::Stream&)>;

// Builds a valid table first and damages it afterwards, so the index and the keys stay correct and
// only the stream is bad. A key that is not in the table leaves everything intact.
std::unique_ptr<assetgen::InMemoryTable> make_table(
    const std::vector<std::pair<std::string, std::string>>& files, const std::string& damaged_key,
    const Damage& damage) {
  std::vector<assetgen::InputFile> in;
  for (const auto& [key, content] : files) in.push_back({key, bytes(content)});
  assetgen::Table built = assetgen::build_table(std::move(in), 2);
  for (const auto& s : built.slots) {
    // A slot refers to its stream by number, and files with equal content share one stream. The
    // contents in kFiles all differ, so the damage reaches a single key.
    if (s.key == damaged_key) damage(built.streams[s.stream]);
  }
  return assetgen::in_memory(std::move(built));
}

// "/login" itself is not a key, but both of its fallbacks exist with different titles, so the body
// shows which of them was served.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"/index.html", "<!DOCTYPE html><title>home</title>"},
    {"/login.html", "<!DOCTYPE html><title>login page</title>"},
    {"/login/index.html", "<!DOCTYPE html><title>login folder</title>"},
    {"/app.js", "console.log('app');"},
};

TEST(Fallback, AStreamThatDoesNotDecodeCountsAsAbsent) {
  // Two kinds of damage follow: truncate, garble and drop change the compressed bytes, while grow
  // and shrink leave a valid stream whose recorded size is off by one.
  const Damage truncate = [](assetgen::Stream& s) { s.compressed.resize(s.compressed.size() / 2); };
  const Damage garble = [](assetgen::Stream& s) { s.compressed.assign(s.compressed.size(), 0xFF); };
  const Damage grow = [](assetgen::Stream& s) { ++s.decoded_size; };
  const Damage shrink = [](assetgen::Stream& s) { --s.decoded_size; };
  const Damage drop = [](assetgen::Stream& s) { s.compressed.clear(); };
  struct Case {
    const char* name;
    std::string damaged, uri;
    int status;
    std::string body, type;
  };
  // For "/login" the keys "/login", "/login.html" and "/login/index.html" are tried in turn; with
  // the second damaged, the third answers. A broken "/app.js" goes all the way to the start page
  // and therefore comes back as text/html with status 200. The failure message holds the decoded
  // path without its leading slash and query: "/%28app%29/x%2Fy" is reported as "(app)/x/y".
  const Case cases[] = {
      {"truncated second lookup", "/login.html", "/login", 200,
       "<!DOCTYPE html><title>login folder</title>", "text/html"},
      {"garbled second lookup", "/login.html", "/login", 200,
       "<!DOCTYPE html><title>login folder</title>", "text/html"},
      {"size too large", "/login.html", "/login", 200, "<!DOCTYPE html><title>login folder</title>",
       "text/html"},
      {"size too small", "/login.html", "/login", 200, "<!DOCTYPE html><title>login folder</title>",
       "text/html"},
      {"empty stream", "/login.html", "/login", 200, "<!DOCTYPE html><title>login folder</title>",
       "text/html"},
      {"script falls to the start page", "/app.js", "/app.js", 200,
       "<!DOCTYPE html><title>home</title>", "text/html"},
      {"start page broken", "/index.html", "/", 500, "asset not found: index.html", "text/plain"},
      {"nothing left", "/index.html", "/no/such/page?q=1", 500, "asset not found: no/such/page",
       "text/plain"},
      {"decoded path in the message", "/index.html", "/%28app%29/x%2Fy", 500,
       "asset not found: (app)/x/y", "text/plain"},
  };
  // Paired with the cases by position, nine of each. Adding or moving a case means doing the same
  // here.
  const Damage damages[] = {truncate, garble, grow, shrink, drop, truncate, truncate, garble, grow};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto t = make_table(kFiles, c.damaged, damages[i]);
    const fw::AssetProvider assets(t->table);
    // A direct lookup has no fallback, so this isolates the decoding failure from the choice of
    // the next key.
    EXPECT_FALSE(assets.get(c.damaged).has_value()) << c.name;
    const auto r =
        fw::serve_asset(assets, "kelo://localhost" + c.uri, "kelo://localhost", "kelo://localhost");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(text(r.body), c.body) << c.name;
    EXPECT_EQ(r.content_type, c.type) << c.name;
    // Expected on the 500 answers too, not only on successful ones.
    EXPECT_EQ(r.allow_origin, "kelo://localhost") << c.name;
  }
}

TEST(Fallback, AnEmptyTableAnswersNotFound) {
  // With no files there are no slots, so the damage function is never called and only has to
  // exist.
  const auto t = make_table({}, "", [](assetgen::Stream&) {});
  const fw::AssetProvider assets(t->table);
  EXPECT_FALSE(assets.get("/index.html").has_value());
  const auto r = fw::serve_asset(assets, "kelo://localhost/", "kelo://localhost", "o");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(text(r.body), "asset not found: index.html");
}

}  // namespace
