#pragma once
// Layout of a generated asset table. tools/assetgen writes one of these per embedded directory;
// every array lives in read-only data and the streams are never copied as a whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fw {

// One Brotli stream inside the table's blob.
struct AssetStream {
  // The generator checked the decoded bytes once, so serving a page need not scan them again.
  static constexpr std::uint32_t kValidUtf8 = 1;

  std::uint32_t offset;        // into AssetTable::blob
  std::uint32_t stored_size;   // compressed bytes
  std::uint32_t decoded_size;  // bytes once decompressed
  std::uint32_t flags;         // kValidUtf8
};

// An entry sits at its perfect-hash slot; several entries may share one stream.
struct AssetEntry {
  std::string_view key;
  std::uint32_t stream;
};

// Displacement pair of one hash bucket.
struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetInlineHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

struct AssetTable {
  std::uint64_t hash_key;                            // SipHash-1-3 key of the index
  std::span<const AssetDisplacement> displacements;  // one per bucket
  std::span<const AssetEntry> slots;                 // indexed by perfect-hash slot
  std::span<const AssetStream> streams;
  std::span<const std::uint8_t> blob;                // every stream, back to back
  std::span<const std::string_view> script_hashes;   // sorted
  std::span<const AssetInlineHashes> inline_hashes;  // per page; empty without a policy
};

}  // namespace fw
