#include "brotli_decode.hpp"
#include "framework/asset_table.hpp"
#include "framework/assets.hpp"
#include "perfect_hash.hpp"

namespace fw {

namespace {

const AssetEntry* find_entry(const AssetTable& t, std::string_view key) noexcept {
  if (t.slots.empty() || t.displacements.empty()) return nullptr;
  const assets::KeyHash h = assets::key_hash(t.hash_key, key);
  const AssetDisplacement d = t.displacements[assets::bucket_of(h, t.displacements.size())];
  const AssetEntry& e = t.slots[assets::slot_of(h, d, t.slots.size())];
  return e.key == key ? &e : nullptr;
}

// A stream reference that points outside the blob is treated like a corrupt stream.
std::optional<std::span<const std::uint8_t>> stored_bytes(const AssetTable& t,
                                                          const AssetEntry& e) noexcept {
  if (e.stream >= t.streams.size()) return std::nullopt;
  const AssetStream& s = t.streams[e.stream];
  if (s.offset > t.blob.size() || t.blob.size() - s.offset < s.stored_size) return std::nullopt;
  return t.blob.subspan(s.offset, s.stored_size);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetProvider::get(std::string_view key) const {
  const AssetEntry* e = find_entry(*table_, key);
  if (e == nullptr) return std::nullopt;
  const auto stored = stored_bytes(*table_, *e);
  if (!stored) return std::nullopt;
  return assets::decode_exact(*stored, table_->streams[e->stream].decoded_size);
}

void AssetProvider::iterate(
    const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& fn)
    const {
  for (const AssetEntry& e : table_->slots) {
    const auto stored = stored_bytes(*table_, e);
    fn(e.key, stored.value_or(std::span<const std::uint8_t>{}));
  }
}

std::vector<std::string_view> AssetProvider::script_hashes(std::string_view page_key) const {
  std::vector<std::string_view> out(table_->script_hashes.begin(), table_->script_hashes.end());
  for (const AssetInlineHashes& page : table_->inline_hashes) {
    if (page.page == page_key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace fw
