#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/asset_table.hpp"

namespace fw::assets {

struct DecodedAsset {
  std::vector<std::uint8_t> bytes;
  std::uint32_t flags = 0;  // of its stream
};

// The decompressed entry under `key`; none when absent, out of the blob's bounds or not
// decodable to its recorded size.
std::optional<DecodedAsset> decode_entry(const AssetTable& table, std::string_view key);

}  // namespace fw::assets
