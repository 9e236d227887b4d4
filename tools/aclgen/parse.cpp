// Reading catalogue and grant files, strictly: unknown keys and wrong types are errors.

#include <initializer_list>
#include <set>

#include "framework/acl.hpp"
#include "model.hpp"

namespace aclgen {
namespace {

using nlohmann::json;

// Being noreturn, it lets callers use a value right after the check that guards it, as text() does
// with its iterator.
[[noreturn]] void fail(const std::string& source, const std::string& what) {
  throw Error(source + ": " + what);
}

// Also proves that the value is an object, so it runs before any key is looked up. It reports
// extra keys only; a missing one is left to the caller.
void only_keys(const json& object, std::initializer_list<const char*> keys,
               const std::string& source, const std::string& where) {
  if (!object.is_object()) fail(source, where + " must be an object");
  for (const auto& item : object.items()) {
    bool known = false;
    for (const char* key : keys) known = known || item.key() == key;
    if (!known) fail(source, where + " has an unknown key \"" + item.key() + "\"");
  }
}

// The key is required, but an empty text passes; names are held to more by is_name.
std::string text(const json& object, const char* key, const std::string& source,
                 const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string())
    fail(source, where + " needs a text \"" + key + "\"");
  return found->get<std::string>();
}

// A missing key counts as an empty list, while a null or a single text is an error.
std::vector<std::string> texts(const json& object, const char* key, const std::string& source,
                               const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) return {};
  if (!found->is_array()) fail(source, where + ": \"" + key + "\" must be a list of texts");
  std::vector<std::string> out;
  for (const json& item : *found) {
    if (!item.is_string()) fail(source, where + ": \"" + key + "\" must be a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Accepts lower-case ASCII letters, digits and the characters in `extra`. An empty name fails,
// which is why parse_catalogue may call front() and back() after this check.
bool is_name(const std::string& s, const char* extra) {
  if (s.empty()) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::string_view(extra).find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Works on its own copy: "read_scale" gives "read-scale" and the caller's command keeps its
// underscores.
std::string hyphenated(std::string command) {
  for (char& c : command) {
    if (c == '_') c = '-';
  }
  return command;
}

}  // namespace

// Checks each item by itself and stops at the first problem. Whether the members of the default
// set exist is not checked here; resolve() does that with all catalogues at hand.
Catalogue parse_catalogue(const json& in, const std::string& source) {
  only_keys(in, {"key", "default", "permissions"}, source, "the catalogue");
  Catalogue catalogue;
  catalogue.key = text(in, "key", source, "the catalogue");
  // Colons may join parts of a key but not begin or end it: "a:b" passes, ":b" and "a:" do not.
  if (!is_name(catalogue.key, "_-:") || catalogue.key.front() == ':' || catalogue.key.back() == ':')
    fail(source, "catalogue key \"" + catalogue.key + "\" is not a valid key");
  const std::string where = "catalogue " + catalogue.key;
  // Has to come before the lookup below, because operator[] on a const json must not be given a
  // missing key.
  if (!in.contains("default")) fail(source, where + " has no default set");
  const json& set = in["default"];
  only_keys(set, {"description", "permissions"}, source, where + ": the default set");
  catalogue.default_description = text(set, "description", source, where + ": the default set");
  catalogue.default_set = texts(set, "permissions", source, where + ": the default set");
  if (in.contains("permissions") && !in["permissions"].is_array())
    fail(source, where + ": \"permissions\" must be a list");
  // A catalogue without this list simply has no permissions of its own.
  for (const json& item : in.value("permissions", json::array())) {
    only_keys(item, {"identifier", "allow", "deny"}, source, where + ": a permission");
    Permission permission;
    permission.identifier = text(item, "identifier", source, where + ": a permission");
    const std::string at = where + ": permission " + permission.identifier;
    const auto allow = texts(item, "allow", source, at);
    const auto deny = texts(item, "deny", source, at);
    // Both lists count together, so one allowed and one denied command in the same permission is
    // refused as well. After these two checks exactly one list holds exactly one command, and
    // front() below has something to return.
    if (allow.size() + deny.size() == 0) fail(source, at + " has no command");
    if (allow.size() + deny.size() > 1) fail(source, at + " has more than one command");
    permission.allow = !allow.empty();
    permission.command = permission.allow ? allow.front() : deny.front();
    if (!is_name(permission.command, "_"))
      fail(source, at + ": command \"" + permission.command + "\" is not a valid name");
    // Denying "read_scale" must be called "deny-read-scale". Commands cannot contain a hyphen, so
    // two different commands never end up with the same identifier.
    const std::string expected =
        (permission.allow ? "allow-" : "deny-") + hyphenated(permission.command);
    if (permission.identifier != expected)
      fail(source, at + " should be named \"" + expected + "\" after its command");
    catalogue.permissions.push_back(std::move(permission));
  }
  return catalogue;
}

Grant parse_grant(const json& in, const std::string& source) {
  // Comes before only_keys, which would report "remote" merely as an unknown key.
  if (in.is_object() && in.contains("remote"))
    fail(source, "remote URLs are not supported in a grant");
  only_keys(in, {"identifier", "description", "windows", "webviews", "permissions"}, source,
            "the grant");
  Grant grant;
  grant.identifier = text(in, "identifier", source, "the grant");
  if (!is_name(grant.identifier, "_-"))
    fail(source, "grant identifier \"" + grant.identifier + "\" is not a valid name");
  const std::string where = "grant " + grant.identifier;
  // The description is checked for its type and then dropped; Grant has no field for it.
  if (in.contains("description") && !in["description"].is_string())
    fail(source, where + ": \"description\" must be a text");
  grant.windows = texts(in, "windows", source, where);
  grant.webviews = texts(in, "webviews", source, where);
  grant.permissions = texts(in, "permissions", source, where);
  // One of the two lists is enough. An empty list of permissions is accepted.
  if (grant.windows.empty() && grant.webviews.empty())
    fail(source, where + " names no window and no webview");
  for (const auto* labels : {&grant.windows, &grant.webviews}) {
    for (const std::string& pattern : *labels) {
      // problem() yields a text only for a bad pattern, so a faulty label is reported here
      // together with its file and grant.
      if (const auto problem = fw::acl::Pattern::problem(pattern))
        fail(source, where + ": label pattern \"" + pattern + "\": " + *problem);
    }
  }
  std::set<std::string> seen;
  for (const std::string& member : grant.permissions) {
    // Compares the written texts only: a permission listed by name and also contained in a listed
    // set is not noticed here.
    if (!seen.insert(member).second) fail(source, where + " lists \"" + member + "\" twice");
  }
  return grant;
}

}  // namespace aclgen
