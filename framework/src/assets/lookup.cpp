/*
 * Finds an asset by hashing its key to one slot, without probing further slots.
 */
#include "lookup.hpp"

#include "perfect_hash.hpp"

namespace fw::assets {

const AssetEntry* find_entry(const AssetTable& t, std::string_view key) noexcept {
  // Both sizes serve as divisors below, so an empty table must return first.
  if (t.slots.empty() || t.displacements.empty()) return nullptr;
  const KeyHash h = key_hash(t.hash_key, key);
  const AssetDisplacement d = t.displacements[bucket_of(h, t.displacements.size())];
  const AssetEntry& e = t.slots[slot_of(h, d, t.slots.size())];
  // An absent key also hashes to some slot, so only this comparison tells it from a stored one.
  return e.key == key ? &e : nullptr;
}

}  // namespace fw::assets
