/*
 * Runs the pipeline from a web build directory to generated sources: scan, read, build the table,
 * render the outputs, then write them. Everything is computed before the first write, so a failure
 * in those earlier steps leaves the old outputs untouched.
 */
#include "generate.hpp"

#include <fstream>
#include <iterator>

#include "emit.hpp"
#include "error.hpp"
#include "scan.hpp"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

void write_if_changed(const fs::path& path, std::string_view bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return;
    }
  }
  // A failure here is not reported at once; it shows when the file below cannot be opened.
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so errors that surface only then are caught by the check below.
  out.close();
  if (!out) throw Error("cannot write " + path.string());
}

}  // namespace

void generate(const Options& o) {
  const Scan scan = scan_dir(o.dir);
  std::vector<InputFile> files;
  files.reserve(scan.files.size());
  for (const SourceFile& f : scan.files) files.push_back({f.key, read_file(f.path)});
  const Table table = build_table(std::move(files), o.jobs);
  const Outputs out =
      emit(table, o.symbol, o.header.filename().string(), fs::absolute(o.blob).lexically_normal());
  write_if_changed(o.blob, {reinterpret_cast<const char*>(out.blob.data()), out.blob.size()});
  write_if_changed(o.header, out.header);
  write_if_changed(o.blob_cpp, out.blob_cpp);
  write_if_changed(o.table_cpp, out.table_cpp);
  if (!o.depfile.empty()) {
    // Folders are listed too, so that adding or removing a file triggers a new run.
    std::vector<fs::path> deps = scan.folders;
    for (const SourceFile& f : scan.files) deps.push_back(f.path);
    write_if_changed(o.depfile, depfile(o.table_cpp, deps));
  }
}

}  // namespace assetgen
