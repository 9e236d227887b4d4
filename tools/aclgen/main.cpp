// aclgen --out FILE.cpp --catalogue FILE.json... --grant FILE.json...
// Resolves the module catalogues and the window grants into C++ tables; on bad data it says
// what is wrong and exits with status 1, which stops the build.

#include <fstream>
#include <iostream>
#include <sstream>

#include "model.hpp"

namespace {

nlohmann::json read_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw aclgen::Error(path + ": cannot be read");
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw aclgen::Error(path + ": not valid JSON: " + e.what());
  }
}

// Rewrites the output only when it changes, so an unchanged result rebuilds nothing.
void write_if_changed(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) return;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw aclgen::Error(path + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string out;
    std::vector<aclgen::Catalogue> catalogues;
    std::vector<aclgen::Grant> grants;
    std::string mode;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--out" || arg == "--catalogue" || arg == "--grant") {
        mode = arg;
      } else if (mode == "--out" && out.empty()) {
        out = arg;
      } else if (mode == "--catalogue") {
        catalogues.push_back(aclgen::parse_catalogue(read_json(arg), arg));
      } else if (mode == "--grant") {
        grants.push_back(aclgen::parse_grant(read_json(arg), arg));
      } else {
        throw aclgen::Error("unexpected argument \"" + arg +
                            "\"; usage: aclgen --out FILE --catalogue FILE... --grant FILE...");
      }
    }
    if (out.empty()) throw aclgen::Error("no --out file given");
    const auto resolved = aclgen::resolve(std::move(catalogues), std::move(grants));
    write_if_changed(out, aclgen::emit(resolved));
    return 0;
  } catch (const aclgen::Error& e) {
    std::cerr << "aclgen: error: " << e.what() << "\n";
    return 1;
  }
}
