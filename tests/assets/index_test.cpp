/*
 * Checks the hash function and the perfect hash index behind the asset lookup. SipHash is compared
 * with published vectors, then indexes are built for key sets from empty to several thousand
 * entries. For every key the lookup is repeated with the run-time functions, so builder and reader
 * have to agree on hash, bucket and slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perfect_hash.hpp"
#include "siphash.hpp"
#include "table_builder.hpp"

namespace {

using std::string_literals::operator""s;

TEST(SipHash, MatchesTheReferenceVectors) {
  // SipHash-2-4 vectors of the reference paper, key 00..0f; the 1-3 variant shares every step
  // but the round counts.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // The message is the bytes 00 to 0e; its first len bytes are hashed, so the two vectors cover an
  // empty input and one of 15 bytes.
  std::string msg;
  for (int i = 0; i < 15; ++i) msg += static_cast<char>(i);
  struct Case {
    std::size_t len;
    std::uint64_t hash;
  };
  const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {15, 0xa129ca6149be45e5ULL}};
  for (const Case& c : cases) {
    EXPECT_EQ((fw::assets::siphash<2, 4>(k0, k1, std::string_view(msg).substr(0, c.len))), c.hash)
        << c.len;
  }
  // Guards against the round counts being ignored, in which case both variants would return the
  // same value.
  EXPECT_NE(fw::assets::siphash13(k0, k1, msg), (fw::assets::siphash<2, 4>(k0, k1, msg)));
}

// Produces n distinct paths in four shapes, the same ones on each run. The modulus is prime and
// does not divide the multiplier, so the ids do not repeat for the sizes used here: i = 0 gives 0
// and i = 1 gives 427799, hence "/r427799/index.html".
std::vector<std::string> realistic_keys(std::size_t n) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; keys.size() < n; ++i) {
    const std::string id = std::to_string(i * 2654435761u % 1000003u);
    switch (i % 4) {
      case 0:
        keys.push_back("/_next/static/chunks/app/(app)/" + id + "/page.js");
        break;
      case 1:
        keys.push_back("/r" + id + "/index.html");
        break;
      case 2:
        keys.push_back("/r" + id + "/index.txt");
        break;
      default:
        keys.push_back("/_next/static/media/" + id + ".woff2");
        break;
    }
  }
  return keys;
}

TEST(PerfectHashIndex, PlacesEveryKeyInItsOwnSlot) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  // The NUL keys need the s suffix, because a plain literal would end at the first zero byte and
  // "/\0" and "/\0\0" would both become "/".
  const Case cases[] = {
      {"none", {}},
      {"one", {"/index.html"}},
      {"prefixes", {"/a", "/a/", "/a/b", "/a/b/", "/ab", "/b"}},
      {"one byte apart", {"/x0", "/x1", "/x2", "/x3", "/x4", "/x5", "/x6", "/x7", "/x8"}},
      {"NUL and high bytes", {"/\0"s, "/\0\0"s, "/\xFF", "/\xD9\x86", ""}},
      {"size of the real build", realistic_keys(781)},
      {"larger build", realistic_keys(5000)},
  };
  for (const Case& c : cases) {
    const auto index = assetgen::build_index(c.keys);
    ASSERT_TRUE(index.has_value()) << c.name;
    ASSERT_EQ(index->slot_of.size(), c.keys.size()) << c.name;
    // With as many slots as keys, no slot used twice means that none stays empty either.
    std::vector<bool> used(c.keys.size(), false);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const std::uint32_t slot = index->slot_of[i];
      ASSERT_LT(slot, c.keys.size()) << c.name;
      EXPECT_FALSE(used[slot]) << c.name << ": two keys in slot " << slot;
      used[slot] = true;
      // The run-time lookup must land where the builder put the key.
      const auto h = fw::assets::key_hash(index->hash_key, c.keys[i]);
      // The hash picks a bucket, and that bucket's displacement together with the same hash picks
      // the slot.
      const auto d = index->displacements[fw::assets::bucket_of(h, index->displacements.size())];
      EXPECT_EQ(fw::assets::slot_of(h, d, c.keys.size()), slot) << c.name << " " << c.keys[i];
    }
    // A second build from the same keys must choose the same hash key and slots, which
    // reproducible generator output depends on.
    const auto again = assetgen::build_index(c.keys);
    EXPECT_EQ(again->hash_key, index->hash_key) << c.name;
    EXPECT_EQ(again->slot_of, index->slot_of) << c.name;
  }
}

}  // namespace
