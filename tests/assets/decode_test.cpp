/*
 * Checks that fw::assets::decode_exact accepts a Brotli stream only if it is complete, has nothing
 * after it and decodes to exactly the given size. Streams are made with the real encoder and then
 * cut, extended or paired with a wrong size.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brotli_decode.hpp"

namespace {

std::vector<std::uint8_t> compressed(const std::string& s) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
  // Carries the buffer's capacity into the encoder and the written length out of it, which is why
  // the vector is resized afterwards.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const std::uint8_t*>(s.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

TEST(DecodeExact, AcceptsOnlyOneWholeStreamOfTheRecordedSize) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i * 7919 % 1000) + ";";
  const auto good = compressed(text);
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto trailing = good;
  trailing.push_back(0);
  // Compressing nothing still produces a stream of at least one byte. That is the difference
  // between the accepted "empty stream" case and the rejected "no bytes, nothing expected" case.
  const auto empty = compressed("");

  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t size;
    bool ok;
  };
  const Case cases[] = {
      {"exact", good, text.size(), true},
      {"recorded size too small", good, text.size() - 1, false},
      {"recorded size too large", good, text.size() + 1, false},
      {"truncated", truncated, text.size(), false},
      {"one byte", {good.front()}, text.size(), false},
      {"no bytes", {}, text.size(), false},
      {"no bytes, nothing expected", {}, 0, false},
      {"trailing byte", trailing, text.size(), false},
      {"garbage", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 6, false},
      {"empty stream", empty, 0, true},
      {"empty stream, bytes expected", empty, 1, false},
  };
  for (const Case& c : cases) {
    const auto out = fw::assets::decode_exact(c.stream, c.size);
    // An ASSERT, because the value is dereferenced below whenever success is expected.
    ASSERT_EQ(out.has_value(), c.ok) << c.name;
    if (c.ok) {
      // Only two cases succeed, the full text and the empty stream, so a size of zero is enough to
      // choose the expected content.
      EXPECT_EQ(std::string(out->begin(), out->end()), c.size ? text : "") << c.name;
    }
  }
}

}  // namespace
