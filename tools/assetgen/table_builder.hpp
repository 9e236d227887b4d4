#pragma once
// The asset table in memory: shared streams, script hashes and the perfect-hash index.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/asset_table.hpp"

namespace assetgen {

struct InputFile {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

struct Stream {
  std::vector<std::uint8_t> compressed;
  std::uint32_t decoded_size = 0;
  std::uint32_t flags = 0;  // fw::AssetStream flags
};

struct Slot {
  std::string key;
  std::uint32_t stream = 0;
};

struct Index {
  std::uint64_t hash_key = 0;
  std::vector<fw::AssetDisplacement> displacements;
  std::vector<std::uint32_t> slot_of;  // per input key
};

struct Table {
  std::uint64_t hash_key = 0;
  std::vector<fw::AssetDisplacement> displacements;
  std::vector<Slot> slots;      // in slot order
  std::vector<Stream> streams;  // first use in key order
  std::vector<std::string> script_hashes;
  std::size_t file_count = 0;
  std::size_t decoded_bytes = 0;
};

// Brotli at quality 11 with a 22-bit window.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes);

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string script_hash(std::span<const std::uint8_t> bytes);

// A collision-free index over distinct `keys`; the seeds are tried in a fixed order, so the same
// keys always give the same index. None only if every seed fails.
std::optional<Index> build_index(const std::vector<std::string>& keys);

// Keys must be distinct. `jobs` threads compress; the result does not depend on it.
Table build_table(std::vector<InputFile> files, unsigned jobs);

}  // namespace assetgen
