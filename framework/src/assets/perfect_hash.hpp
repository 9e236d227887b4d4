#pragma once
// The hash-and-displace index: one SipHash-1-3 of the key picks a bucket and two slot factors;
// the bucket's displacement pair turns the factors into a collision-free slot.

#include <cstdint>
#include <string_view>

#include "framework/asset_table.hpp"
#include "siphash.hpp"

namespace fw::assets {

struct KeyHash {
  std::uint32_t g;   // chooses the bucket
  std::uint32_t f1;  // scaled by d1
  std::uint32_t f2;  // offset, added to d2
};

inline KeyHash key_hash(std::uint64_t table_key, std::string_view key) noexcept {
  const std::uint64_t h = siphash13(0, table_key, key);
  // f2 mixes all 64 bits so that keys sharing g or f1 still spread.
  const std::uint64_t mixed = h * 0x9E3779B97F4A7C15ULL;
  return {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(h),
          static_cast<std::uint32_t>(mixed >> 32)};
}

inline std::uint32_t bucket_of(const KeyHash& h, std::size_t buckets) noexcept {
  return static_cast<std::uint32_t>(h.g % buckets);
}

// The products stay below 2^64: every factor and displacement is below 2^32.
inline std::uint32_t slot_of(const KeyHash& h, AssetDisplacement d, std::size_t slots) noexcept {
  const std::uint64_t v = static_cast<std::uint64_t>(h.f1) * d.d1 + h.f2 + d.d2;
  return static_cast<std::uint32_t>(v % slots);
}

}  // namespace fw::assets
