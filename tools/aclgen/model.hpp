#pragma once
// The permission data as the generator reads it, and what it resolves to.

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace aclgen {

// Bad data: the message names the file and the item at fault.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Permission {
  std::string identifier;
  std::string command;
  bool allow = true;
};

struct Catalogue {
  std::string key;
  std::string default_description;
  std::vector<std::string> default_set;  // members: own permission or set, or "key:id"
  std::vector<Permission> permissions;
};

struct Grant {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;  // "catalogue key:permission or set"
};

struct Resolved {
  std::vector<Catalogue> catalogues;
  std::vector<Grant> grants;  // contexts, by index
  // identifier "plugin:<module word>|<command>" -> indices into `grants`
  std::map<std::string, std::vector<std::size_t>> allowed;
  std::map<std::string, std::vector<std::size_t>> denied;
};

Catalogue parse_catalogue(const nlohmann::json& json, const std::string& source);
Grant parse_grant(const nlohmann::json& json, const std::string& source);

// Expands every grant through the catalogues' sets. Throws Error on a dangling reference, a
// duplicate, or a cycle of sets.
Resolved resolve(std::vector<Catalogue> catalogues, std::vector<Grant> grants);

// The generated C++ source that fills fw::acl::generated.
std::string emit(const Resolved& resolved);

}  // namespace aclgen
