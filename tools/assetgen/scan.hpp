#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct SourceFile {
  std::string key;  // "/" + path relative to the web build, "/" between segments
  std::filesystem::path path;
};

struct Scan {
  std::vector<SourceFile> files;               // sorted by key, byte order
  std::vector<std::filesystem::path> folders;  // the root and every folder below it
};

// Every regular file below `root`. A missing root, a dangling link or any other entry that is
// neither a file nor a folder throws Error naming it.
Scan scan_dir(const std::filesystem::path& root);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

}  // namespace assetgen
