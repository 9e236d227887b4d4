#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

struct Options {
  std::filesystem::path dir;
  std::string symbol;
  std::filesystem::path header, table_cpp, blob_cpp, blob, depfile;  // depfile may be empty
  unsigned jobs = 1;
};

// Scans, compresses and writes every output; a file whose content is unchanged is left alone
// so that nothing downstream rebuilds. Throws Error.
void generate(const Options& options);

}  // namespace assetgen
