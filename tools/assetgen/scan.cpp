/*
 * Lists a directory tree as keyed files and loads file contents. The scan only records paths;
 * bytes are read later, one file per call. Problems are thrown as Error rather than skipped, so an
 * asset is not dropped quietly.
 */
#include "scan.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "error.hpp"

namespace assetgen {

namespace fs = std::filesystem;

Scan scan_dir(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    throw Error("web build directory " + root.string() + " does not exist or is not a directory");
  }
  Scan scan;
  scan.folders.push_back(root);
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec) throw Error("cannot read directory " + root.string() + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) throw Error("cannot read directory below " + root.string() + ": " + ec.message());
    const fs::path& p = it->path();
    // The error code is not checked because a failed lookup, such as a dangling link, yields a
    // type that is neither folder nor regular file and is rejected below.
    const fs::file_status st = fs::status(p, ec);  // follows links
    if (fs::is_directory(st)) {
      // Linked folders would let a link loop hang the build.
      if (it->is_symlink()) throw Error("cannot read " + p.string() + ": a link to a folder");
      scan.folders.push_back(p);
      continue;
    }
    if (!fs::is_regular_file(st)) throw Error("cannot read " + p.string() + ": not a regular file");
    // With root "dist", "dist/js/app.js" becomes "/js/app.js"; generic_string() gives forward
    // slashes on every platform.
    std::string key = "/" + p.lexically_relative(root).generic_string();
    scan.files.push_back({std::move(key), p});
  }
  // Directory iteration order is unspecified, so sorting keeps the file list repeatable.
  std::sort(scan.files.begin(), scan.files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return scan;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path.string());
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg() reports failure as -1, which must be caught before the cast to an unsigned size.
  if (size < 0) throw Error("cannot read " + path.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A file that shrank after it was measured gives a short read and fails; an empty file reads 0
  // of 0 bytes and passes.
  if (in.gcount() != size) throw Error("cannot read " + path.string());
  return bytes;
}

}  // namespace assetgen
