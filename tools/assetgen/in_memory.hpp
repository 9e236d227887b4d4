#pragma once
// A built table viewed as an fw::AssetTable without generating code: for tests and benchmarks
// that need a table of their own making.

#include <memory>
#include <string_view>
#include <vector>

#include "framework/asset_table.hpp"
#include "table_builder.hpp"

namespace assetgen {

struct InMemoryTable {
  Table built;
  std::vector<fw::AssetEntry> slots;
  std::vector<fw::AssetStream> streams;
  std::vector<std::uint8_t> blob;
  std::vector<std::string_view> hashes;
  fw::AssetTable table{};
};

// The view refers into the returned object, which must stay where it is.
inline std::unique_ptr<InMemoryTable> in_memory(Table built) {
  auto t = std::make_unique<InMemoryTable>();
  t->built = std::move(built);
  for (const Slot& s : t->built.slots) t->slots.push_back({s.key, s.stream});
  for (const Stream& s : t->built.streams) {
    t->streams.push_back({static_cast<std::uint32_t>(t->blob.size()),
                          static_cast<std::uint32_t>(s.compressed.size()), s.decoded_size,
                          s.flags});
    t->blob.insert(t->blob.end(), s.compressed.begin(), s.compressed.end());
  }
  for (const auto& h : t->built.script_hashes) t->hashes.push_back(h);
  t->table = {
      t->built.hash_key, t->built.displacements, t->slots, t->streams, t->blob, t->hashes, {}};
  return t;
}

}  // namespace assetgen
