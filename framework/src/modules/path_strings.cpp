/*
 * Rewrites slash-separated path text without touching the disk. Joining and resolving first glue
 * their parts together with slashes and then leave the clean-up of dots and doubled slashes to
 * normalize_path. Taking a path apart goes the other way: trailing slashes come off first, then
 * the last slash divides directory from name, and the extension is cut from that name. No state is
 * kept between calls.
 */
#include "modules/path_strings.hpp"

namespace fw::modules {
namespace {

std::string_view strip_trailing_slashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

}  // namespace

bool path_is_absolute(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path[0] == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    if (seg.empty() || seg == ".") {
      // nothing
    } else if (seg == "..") {
      // A ".." removes the segment before it unless that is itself a kept "..". With nothing to
      // remove, it is dropped at the root but kept in a relative path: "/a/../../b" gives "/b",
      // and "a/../../b" gives "../b".
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(seg);
      }
    } else {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  if (out.empty()) out.push_back(absolute ? '/' : '.');
  // A trailing slash survives normalizing, but the root must not become "//".
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return normalize_path(joined);
}

std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string result;
  bool absolute = false;
  // From "a", "/b" and "c" the loop builds "c", then "/b/c", and stops there, so "a" is never
  // read.
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    result = result.empty() ? *it : *it + "/" + result;
    absolute = path_is_absolute(*it);
  }
  if (!absolute) result = result.empty() ? std::string(cwd) : std::string(cwd) + "/" + result;
  std::string out = normalize_path(result);
  // Unlike normalize_path, a resolved path loses its trailing slash, except for the root itself.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view p = strip_trailing_slashes(path);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view dir = p.substr(0, slash);
  // Doubled slashes leave some behind: "/a//b" is cut to "/a/" and needs this second pass to
  // become "/a".
  dir = strip_trailing_slashes(dir);
  if (dir.empty()) return "/";
  return std::string(dir);
}

std::string path_basename(std::string_view path, std::string_view ext) {
  std::string_view p = strip_trailing_slashes(path);
  if (p == "/") return "";
  const std::size_t slash = p.rfind('/');
  if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
  // The extension must be shorter than the name, so ".txt" stays whole when ".txt" is to be
  // removed, while "notes.txt" becomes "notes".
  if (!ext.empty() && ext.size() < p.size() && p.substr(p.size() - ext.size()) == ext)
    p.remove_suffix(ext.size());
  return std::string(p);
}

std::string path_extname(std::string_view path) {
  const std::string base = path_basename(path);
  const std::size_t dot = base.rfind('.');
  // A leading dot marks no extension: ".profile" gives empty text, "a.tar.gz" gives ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  if (base == "..") return "";
  return base.substr(dot);
}

}  // namespace fw::modules
