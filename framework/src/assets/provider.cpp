/*
 * Serves embedded assets from a read-only table. A key leads to an entry, the entry to a stream
 * record, and the record to a range of the blob, which is bounds-checked before it is
 * decompressed. Failure at any of these steps gives the same empty result, so callers cannot tell
 * an absent asset from a damaged one.
 */
#include "brotli_decode.hpp"
#include "entry_decode.hpp"
#include "framework/asset_table.hpp"
#include "framework/assets.hpp"
#include "lookup.hpp"

namespace fw {

namespace {

// A stream reference that points outside the blob is treated like a corrupt stream.
std::optional<std::span<const std::uint8_t>> stored_bytes(const AssetTable& t,
                                                          const AssetEntry& e) noexcept {
  if (e.stream >= t.streams.size()) return std::nullopt;
  const AssetStream& s = t.streams[e.stream];
  // Testing the offset first keeps the subtraction from wrapping. With a blob of 100 bytes, offset
  // 90 and stored size 20, only 10 bytes remain and the entry is rejected.
  if (s.offset > t.blob.size() || t.blob.size() - s.offset < s.stored_size) return std::nullopt;
  return t.blob.subspan(s.offset, s.stored_size);
}

}  // namespace

namespace assets {

std::optional<DecodedAsset> decode_entry(const AssetTable& table, std::string_view key) {
  const AssetEntry* e = find_entry(table, key);
  if (e == nullptr) return std::nullopt;
  const auto stored = stored_bytes(table, *e);
  if (!stored) return std::nullopt;
  const AssetStream& s = table.streams[e->stream];
  auto bytes = decode_exact(*stored, s.decoded_size);
  if (!bytes) return std::nullopt;
  return DecodedAsset{std::move(*bytes), s.flags};
}

}  // namespace assets

std::optional<std::vector<std::uint8_t>> AssetProvider::get(std::string_view key) const {
  auto decoded = assets::decode_entry(*table_, key);
  if (!decoded) return std::nullopt;
  return std::move(decoded->bytes);
}

// Visits entries in slot order, not key order, and passes the bytes still compressed. An entry
// whose range is out of bounds is still reported, with an empty span.
void AssetProvider::iterate(
    const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn)
    const {
  for (const AssetEntry& e : table_->slots) {
    const auto stored = stored_bytes(*table_, e);
    fn(e.key, stored.value_or(std::span<const std::uint8_t>{}));
  }
}

// Lists the table-wide hashes first, then those of each row whose page equals page_key exactly.
// The views refer to the table's text.
std::vector<std::string_view> AssetProvider::script_hashes(std::string_view page_key) const {
  std::vector<std::string_view> out(table_->script_hashes.begin(), table_->script_hashes.end());
  for (const AssetInlineHashes& page : table_->inline_hashes) {
    if (page.page == page_key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace fw
