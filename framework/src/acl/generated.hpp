#pragma once
// The data that the build-time generator writes from the module catalogues and the grants.

#include <cstddef>
#include <span>
#include <string_view>

namespace fw::acl::generated {

// Where a grant applies: its context and its label patterns.
struct Context {
  bool local;
  std::string_view remote_url;  // pattern of a remote context; empty when local
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
};

// One entry of a table: the command identifier and the context it is granted in. Rows are
// ordered by identifier; an identifier granted in several contexts has several rows.
struct Row {
  std::string_view command;
  std::size_t context;
};

struct Permission {
  std::string_view identifier;
  std::string_view command;
  bool allow;
};

struct Catalogue {
  std::string_view key;
  std::span<const std::string_view> default_set;
  std::span<const Permission> permissions;
};

std::span<const Context> contexts();
std::span<const Row> allowed_rows();
std::span<const Row> denied_rows();
std::span<const Catalogue> catalogues();

}  // namespace fw::acl::generated
