#pragma once
// The generated sources of one table: a header, the table itself, and the blob of streams that
// the assembler pulls in with .incbin so the compiler never parses it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "table_builder.hpp"

namespace assetgen {

struct Outputs {
  std::string header;     // <lib>.hpp
  std::string table_cpp;  // the AssetTable definition
  std::string blob_cpp;   // top-level asm that embeds the blob
  std::vector<std::uint8_t> blob;
};

// `symbol` names the table inside namespace generated; `blob_path` is where the blob file
// will be written (absolute, as the assembler opens it).
Outputs emit(const Table& table, const std::string& symbol, const std::string& header_name,
             const std::filesystem::path& blob_path);

// A make-style depfile: `target` depends on every file and folder scanned.
std::string depfile(const std::filesystem::path& target,
                    const std::vector<std::filesystem::path>& deps);

bool valid_symbol(const std::string& s) noexcept;

}  // namespace assetgen
