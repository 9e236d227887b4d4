// Expanding the grants through the catalogues' sets into the two tables.

#include <algorithm>
#include <set>
#include <utility>

#include "model.hpp"

namespace aclgen {
namespace {

// The name part that selects a catalogue's default_set instead of one permission.
constexpr const char* set_name = "default";

// Positions rather than pointers: the first indexes the catalogue vector, the second that
// catalogue's permissions. They hold only while neither vector is reordered.
struct PermissionRef {
  std::size_t catalogue;
  std::size_t permission;
};

// Expands references depth first and keeps each finished set, so a set shared by many grants is
// walked once. It refers to the caller's catalogues, which must outlive it unchanged.
class Resolver {
 public:
  explicit Resolver(const std::vector<Catalogue>& catalogues) : catalogues_(catalogues) {
    for (std::size_t c = 0; c < catalogues_.size(); ++c) {
      const Catalogue& catalogue = catalogues_[c];
      if (!index_.emplace(catalogue.key, c).second)
        throw Error("catalogue \"" + catalogue.key + "\" is defined twice");
      // Seeding the names with "default" makes a permission of that name fail as a duplicate;
      // member() would otherwise return the set and never reach it.
      std::set<std::string> names{set_name};
      std::map<std::string, int> kinds;  // command -> 1 allow, 2 deny, 3 both
      for (const Permission& permission : catalogue.permissions) {
        if (!names.insert(permission.identifier).second)
          throw Error("catalogue " + catalogue.key + " defines \"" + permission.identifier +
                      "\" twice");
        // A new command starts at 0, so one allow and one deny give 1 | 2 = 3, while two allows
        // stay at 1 and fail below for want of a deny.
        kinds[permission.command] |= permission.allow ? 1 : 2;
      }
      for (const auto& [command, kind] : kinds) {
        if (kind != 3)
          throw Error("catalogue " + catalogue.key + ": command \"" + command + "\" has no " +
                      (kind == 1 ? "deny" : "allow") + " permission");
      }
    }
    // Sized once, before any expansion, so the references that expand_set() returns stay valid
    // while other sets are filled.
    sets_.resize(catalogues_.size());
    state_.assign(catalogues_.size(), State::fresh);
  }

  // Every set, reached or not, must resolve: bad data fails even where no grant looks.
  void check_all_sets() {
    for (std::size_t c = 0; c < catalogues_.size(); ++c) expand_set(c);
  }

  // The permissions a grant member stands for.
  std::vector<PermissionRef> member(const std::string& reference, const std::string& where,
                                    const Catalogue* home) {
    // The last colon splits, because a key may hold colons itself: "core:window:allow-close" gives
    // key "core:window" and name "allow-close".
    const std::size_t colon = reference.rfind(':');
    std::string key;
    std::string name;
    if (colon == std::string::npos) {
      // Sets pass their own catalogue as home, so a bare name is local to it; grants pass null and
      // must qualify the name.
      if (home == nullptr)
        throw Error(where + ": \"" + reference + "\" must name its catalogue (\"key:" + reference +
                    "\")");
      key = home->key;
      name = reference;
    } else {
      key = reference.substr(0, colon);
      name = reference.substr(colon + 1);
    }
    const auto found = index_.find(key);
    if (found == index_.end())
      throw Error(where + " names \"" + reference + "\", but there is no catalogue \"" + key +
                  "\"");
    const std::size_t c = found->second;
    if (name == set_name) return expand_set(c);
    const auto& permissions = catalogues_[c].permissions;
    // The constructor rejected repeated identifiers, so the first match is the only one.
    for (std::size_t p = 0; p < permissions.size(); ++p) {
      if (permissions[p].identifier == name) return {{c, p}};
    }
    throw Error(where + " names \"" + reference + "\", which catalogue " + key +
                " does not define");
  }

 private:
  enum class State { fresh, expanding, done };

  // Recurses through member(), since a set may list other sets. The result follows listing order
  // and may hold a permission twice when nested sets overlap; add() drops such repeats later.
  const std::vector<PermissionRef>& expand_set(std::size_t c) {
    const Catalogue& catalogue = catalogues_[c];
    if (state_[c] == State::done) return sets_[c];
    // A set met again while still expanding is on path_. The message starts at its first position
    // there, so a -> b -> c -> b reports only b -> c -> b.
    if (state_[c] == State::expanding) {
      std::string chain;
      const auto start = std::find(path_.begin(), path_.end(), c);
      for (auto it = start; it != path_.end(); ++it) chain += catalogues_[*it].key + ":default -> ";
      throw Error("sets form a cycle: " + chain + catalogue.key + ":default");
    }
    state_[c] = State::expanding;
    path_.push_back(c);
    const std::string where = "set " + catalogue.key + ":default";
    std::set<std::string> seen;
    std::vector<PermissionRef> out;
    for (const std::string& reference : catalogue.default_set) {
      // Compares spelling only, so a bare name and its qualified form count as different
      // references.
      if (!seen.insert(reference).second) throw Error(where + " lists \"" + reference + "\" twice");
      for (const PermissionRef& ref : member(reference, where, &catalogue)) out.push_back(ref);
    }
    path_.pop_back();
    state_[c] = State::done;
    sets_[c] = std::move(out);
    return sets_[c];
  }

  const std::vector<Catalogue>& catalogues_;
  std::map<std::string, std::size_t> index_;
  std::vector<std::vector<PermissionRef>> sets_;
  std::vector<State> state_;
  // Sets now being expanded, outermost first; kept only to word the cycle message.
  std::vector<std::size_t> path_;
};

// "core:window" becomes "window"; a key without the prefix, even one shorter than it, comes back
// whole.
std::string module_word(const std::string& key) {
  constexpr std::string_view core = "core:";
  return key.compare(0, core.size(), core) == 0 ? key.substr(core.size()) : key;
}

// Lists each grant once per identifier. As resolve() visits grants in rising order, the indices in
// a list rise too.
void add(std::map<std::string, std::vector<std::size_t>>& table, std::string identifier,
         std::size_t grant) {
  auto& grants = table[std::move(identifier)];
  if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
}

}  // namespace

Resolved resolve(std::vector<Catalogue> catalogues, std::vector<Grant> grants) {
  Resolved out;
  out.catalogues = std::move(catalogues);
  out.grants = std::move(grants);
  // Built only after the catalogues have moved into `out`, because the resolver keeps a reference
  // to that vector.
  Resolver resolver(out.catalogues);
  resolver.check_all_sets();
  std::set<std::string> grant_names;
  for (std::size_t g = 0; g < out.grants.size(); ++g) {
    const Grant& grant = out.grants[g];
    if (!grant_names.insert(grant.identifier).second)
      throw Error("grant \"" + grant.identifier + "\" is defined twice");
    for (const std::string& reference : grant.permissions) {
      for (const PermissionRef& ref :
           resolver.member(reference, "grant " + grant.identifier, nullptr)) {
        const Catalogue& catalogue = out.catalogues[ref.catalogue];
        const Permission& permission = catalogue.permissions[ref.permission];
        // Key "core:window" with command "close" gives "plugin:window|close".
        std::string identifier = "plugin:" + module_word(catalogue.key) + "|" + permission.command;
        add(permission.allow ? out.allowed : out.denied, std::move(identifier), g);
      }
    }
  }
  return out;
}

}  // namespace aclgen
