/*
 * Checks the generated fixture table against the files it was built from, partly through
 * AssetProvider and partly on the raw structure. A slot maps a key to a stream index, and a stream
 * gives an offset and size in the blob, so several keys can share one stream. The provider's
 * iterate hands out the stored bytes, while get returns the original content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "framework/asset_table.hpp"
#include "framework/assets.hpp"
#include "test_assets_fixture.hpp"
#include "test_util.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the reference map with keys in the table's form: a leading slash and the path relative to
// the fixture directory, as in "/login/index.html". generic_string gives forward slashes on
// Windows too.
std::map<std::string, std::string> fixture_files() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(KELO_FIXTURE_DIR)) {
    if (!e.is_regular_file()) continue;
    files["/" + e.path().lexically_relative(KELO_FIXTURE_DIR).generic_string()] =
        kelo_test::read_bytes(e.path().string());
  }
  return files;
}

TEST(EmbeddedTable, HasOneEntryPerFileWithItsBytes) {
  const fw::AssetProvider assets(generated::fixture);
  const auto files = fixture_files();
  std::map<std::string, std::size_t> seen;
  assets.iterate([&](std::string_view key, std::span<const std::uint8_t> stored) {
    // Counting instead of just recording makes a key that is listed twice visible.
    ++seen[std::string(key)];
    EXPECT_FALSE(stored.empty()) << key;
  });
  // Equal sizes, together with the check below that each file's key was seen once, mean that the
  // table has no extra keys.
  ASSERT_EQ(seen.size(), files.size());
  for (const auto& [key, bytes] : files) {
    // For a key that was not seen, operator[] inserts a count of 0, which fails the comparison.
    EXPECT_EQ(seen[key], 1u) << key;
    const auto got = assets.get(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(kelo_test::text(*got), bytes) << key;
  }
}

// get matches keys exactly. Adding index.html, ignoring a slash at the end and merging double
// slashes is left to serve_asset, so forms that it accepts are misses here.
TEST(EmbeddedTable, MissesKeysItDoesNotHold) {
  const fw::AssetProvider assets(generated::fixture);
  const char* misses[] = {
      "",       "/",       "index.html",  "/index.htm", "/index.html/", "/Index.html",
      "/login", "/login/", "//index.html"};
  for (const char* key : misses) EXPECT_FALSE(assets.get(key).has_value()) << key;
  // The length 12 takes in the NUL after the 11 characters of "/index.html". A comparison that
  // stopped at the NUL would wrongly find the page.
  EXPECT_FALSE(assets.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST(EmbeddedTable, IdenticalFilesShareOneStream) {
  const fw::AssetTable& t = generated::fixture;
  std::map<std::string_view, std::uint32_t> stream;
  for (const auto& e : t.slots) stream[e.key] = e.stream;
  EXPECT_EQ(stream["/404.html"], stream["/404/index.html"]);
  EXPECT_EQ(stream["/_next/static/chunks/app/(app)/layout-1.js"],
            stream["/_next/static/chunks/shared-9.js"]);
  EXPECT_NE(stream["/index.html"], stream["/404.html"]);
  // Two pairs of equal files each save one stream, hence the 2. Adding another duplicate to the
  // fixture changes this number.
  EXPECT_EQ(t.streams.size(), t.slots.size() - 2);
}

TEST(EmbeddedTable, MarksStreamsThatAreValidUtf8) {
  const fw::AssetTable& t = generated::fixture;
  struct Case {
    std::string_view key;
    bool valid;
  };
  const Case cases[] = {{"/index.html", true},
                        {"/broken/index.html", false},
                        {"/broken/index.txt", false},
                        {"/x/rates/index.html", true}};
  for (const Case& c : cases) {
    const auto it = std::find_if(t.slots.begin(), t.slots.end(),
                                 [&](const fw::AssetEntry& e) { return e.key == c.key; });
    // Must be an ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(it, t.slots.end()) << c.key;
    EXPECT_EQ((t.streams[it->stream].flags & fw::AssetStream::kValidUtf8) != 0, c.valid) << c.key;
  }
}

TEST(EmbeddedTable, StreamsDeclareA22BitWindow) {
  const fw::AssetTable& t = generated::fixture;
  for (const auto& s : t.streams) {
    // An empty stream would have no first byte to read below.
    ASSERT_GT(s.stored_size, 0u);
    // WBITS: a set first bit and the three bits 101 stand for 17 + 5.
    EXPECT_EQ(t.blob[s.offset] & 0x0F, 0x0B) << "stream at " << s.offset;
  }
}

// The list has one entry per script, not per distinct hash, so the same value appears twice. It
// doesn't depend on the page: a path that isn't in the table gets the same list.
TEST(EmbeddedTable, ListsSortedHashesOfEveryScript) {
  const fw::AssetProvider assets(generated::fixture);
  const std::vector<std::string_view> want = {
      "'sha256-6tME55v0OVSTBYdJOAh7Ac85YPjuaOTcWE9o9tHVCP8='",
      "'sha256-puMObnXWavli1veea3AvA2djIV2SHU63++8BEU7T2bU='",
      "'sha256-puMObnXWavli1veea3AvA2djIV2SHU63++8BEU7T2bU='",
      "'sha256-tgPZRusrOWyk7PZcIj2v9lnb5vHP6sI1t8YdO6aWTK4='",
  };
  EXPECT_EQ(assets.script_hashes("/index.html"), want);
  EXPECT_EQ(assets.script_hashes("/nope"), want);
  EXPECT_TRUE(generated::fixture.inline_hashes.empty());
}

}  // namespace
