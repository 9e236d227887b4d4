#pragma once
// The embedded asset table and its serving through the private scheme.
// The layout of AssetTable is in framework/asset_table.hpp; tools/assetgen writes one per
// embedded directory (see fw_embed_assets in cmake/assets.cmake).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct AssetTable;  // generated description: index, entries, streams, script hashes

class AssetProvider {
 public:
  explicit AssetProvider(const AssetTable& table) noexcept : table_(&table) {}

  // The decompressed bytes of `key`, or none when absent or when its stream does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  // Every entry in turn, with its stored (compressed) bytes.
  void iterate(
      const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn)
      const;
  // The script-hash list followed by the inline-script hashes of `page_key`.
  std::vector<std::string_view> script_hashes(std::string_view page_key) const;
  void setup() const noexcept {}

  const AssetTable& table() const noexcept { return *table_; }

 private:
  const AssetTable* table_;
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string allow_origin;  // value of Access-Control-Allow-Origin
  std::vector<std::uint8_t> body;
};

// Answers one request of the private scheme. `uri` is the full request URI as the engine gives
// it; `prefix` is the scheme's own URL prefix (for example "kelo://localhost"); `origin` is the
// application's origin, sent back in Access-Control-Allow-Origin.
AssetResponse serve_asset(const AssetProvider& assets, std::string_view uri,
                          std::string_view prefix, std::string_view origin);

}  // namespace fw
