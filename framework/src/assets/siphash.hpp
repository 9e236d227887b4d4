/*
 * Computes a keyed 64-bit hash of a byte string, usable both at compile time and at run time. The
 * key halves seed four state words, each 8-byte little-endian word is mixed in, then a final word
 * holding the tail and the length, and the four words are folded into one by XOR.
 */
#pragma once
// SipHash with selectable round counts; the asset index uses SipHash-1-3.

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <cstdint>
#include <string_view>

namespace fw::assets {

namespace detail {

// b must lie in 1 to 63, since a shift by 64 is undefined; the rounds use 13, 16, 17, 21 and 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept {
  return (x << b) | (x >> (64 - b));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  constexpr void round() noexcept {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

}  // namespace detail

template <int CRounds, int DRounds>
constexpr std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1,
                                std::string_view data) noexcept {
  detail::SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                     k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
  const std::size_t n = data.size();
  const std::size_t whole = n - n % 8;
  auto compress = [&s](std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < CRounds; ++i) s.round();
    s.v0 ^= m;
  };
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    // memcpy is not allowed in constant evaluation, so that case and big-endian machines assemble
    // the same little-endian word byte by byte.
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      std::memcpy(&m, data.data() + i, 8);
    } else {
      for (int j = 7; j >= 0; --j) {
        m = (m << 8) | static_cast<unsigned char>(data[i + static_cast<std::size_t>(j)]);
      }
    }
    compress(m);
  }
  // The length modulo 256 fills the top byte and at most 7 tail bytes fill the rest, so they
  // cannot overlap. For n = 13, whole is 8, the top byte is 0x0D and 5 tail bytes take bits 0 to
  // 39.
  std::uint64_t last = static_cast<std::uint64_t>(n) << 56;
  for (std::size_t i = whole; i < n; ++i) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * (i - whole));
  }
  compress(last);
  s.v2 ^= 0xff;
  for (int i = 0; i < DRounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

constexpr std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1,
                                  std::string_view data) noexcept {
  return siphash<1, 3>(k0, k1, data);
}

}  // namespace fw::assets
