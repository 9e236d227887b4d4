// assetgen: turns a web build directory into an embedded asset table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "error.hpp"
#include "generate.hpp"

namespace {

constexpr const char* kUsage =
    "usage: assetgen --dir DIR --symbol NAME --header OUT.hpp --table OUT.cpp\n"
    "                --blob-source OUT.cpp --blob OUT.bin [--depfile OUT.d] [--jobs N]\n";

// Returns the exit status, so callers can report and leave main in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "assetgen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  assetgen::Options o;
  // hardware_concurrency() may return 0 when the count is unknown.
  o.jobs = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Each option takes a value, so this check comes before the name is looked at: an unknown last
    // argument is reported as missing its value.
    if (i + 1 >= argc) return fail("missing value after " + std::string(flag) + "\n" + kUsage);
    const char* value = argv[++i];
    if (flag == "--dir") {
      o.dir = value;
    } else if (flag == "--symbol") {
      o.symbol = value;
    } else if (flag == "--header") {
      o.header = value;
    } else if (flag == "--table") {
      o.table_cpp = value;
    } else if (flag == "--blob-source") {
      o.blob_cpp = value;
    } else if (flag == "--blob") {
      o.blob = value;
    } else if (flag == "--depfile") {
      o.depfile = value;
    } else if (flag == "--jobs") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(value, &end, 10);
      // Rejects input without digits, trailing text such as "8x", and counts outside 1 to 1024.
      // Overflow and "-1" yield huge numbers and fail the upper bound.
      if (end == value || *end != '\0' || n == 0 || n > 1024) {
        return fail("bad --jobs value " + std::string(value));
      }
      o.jobs = static_cast<unsigned>(n);
    } else {
      return fail("unknown option " + std::string(flag) + "\n" + kUsage);
    }
  }
  // The depfile is optional and so not checked. An option given an empty value counts as missing.
  if (o.dir.empty() || o.symbol.empty() || o.header.empty() || o.table_cpp.empty() ||
      o.blob_cpp.empty() || o.blob.empty()) {
    return fail(std::string("missing option\n") + kUsage);
  }
  // Catching the standard base class also covers filesystem and allocation errors, not just the
  // generator's own.
  try {
    assetgen::generate(o);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
