#pragma once
// POSIX path-string helpers with the usual semantics of a script runtime's path module. They
// only rewrite text: nothing here looks at the file system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::modules {

std::string normalize_path(std::string_view path);
std::string join_paths(const std::vector<std::string>& parts);
// Absolute result: `parts` from the right until one is absolute, then `cwd`.
std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd);
std::string path_dirname(std::string_view path);
std::string path_extname(std::string_view path);
std::string path_basename(std::string_view path, std::string_view ext = {});
bool path_is_absolute(std::string_view path);

}  // namespace fw::modules
