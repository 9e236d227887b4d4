#pragma once

#include <string_view>

#include "framework/asset_table.hpp"

namespace fw::assets {

// The entry stored under exactly `key`: one SipHash and one key comparison. Null when absent.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key) noexcept;

}  // namespace fw::assets
