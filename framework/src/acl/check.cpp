// The check every page call passes before it is dispatched.

#include "framework/acl.hpp"

namespace fw::acl {
namespace {

bool any_matches(const std::vector<Pattern>& patterns, std::string_view label) {
  for (const Pattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

// An entry applies when both its context and a label fit: a local entry needs a local page, a
// remote one needs a page that is not local and whose URL its pattern matches. One matching window
// or webview label is enough, so an entry with both lists empty never applies.
bool entry_matches(const Entry& entry, bool local, const CallSite& site) {
  const bool context =
      entry.local ? local
                  : !local && entry.remote_url.has_value() && entry.remote_url->matches(site.url);
  return context && (any_matches(entry.windows, site.window_label) ||
                     any_matches(entry.webviews, site.webview_label));
}

bool table_matches(const CommandTable& table, std::string_view command, bool local,
                   const CallSite& site) {
  const auto found = table.find(command);
  if (found == table.end()) return false;
  for (const Entry& entry : found->second) {
    if (entry_matches(entry, local, site)) return true;
  }
  return false;
}

std::string refusal(std::string_view command) {
  std::string text = "Command ";
  text.append(command);
  text.append(" not allowed by ACL");
  return text;
}

}  // namespace

std::optional<std::string> check(const Tables& tables, std::string_view command,
                                 const CallSite& site, const AppOrigin& origin) {
  constexpr std::string_view module_prefix = "plugin:";
  const bool local = is_local(site.url, origin);
  const bool module_command = command.substr(0, module_prefix.size()) == module_prefix;
  // Commands without the "plugin:" prefix skip the tables when a local page calls them, unless
  // app_command_lookup is set. From a remote page they still go through both lookups.
  if (!module_command && local && !tables.app_command_lookup) return std::nullopt;
  // Only the application's own pages hold channels, so only they may fetch from one.
  if (local && command == fetch_channel_data_command) return std::nullopt;
  // Denied entries are consulted first, so a command that matches in both tables is refused. One
  // that matches in neither is refused as well.
  if (table_matches(tables.denied, command, local, site)) return refusal(command);
  if (!table_matches(tables.allowed, command, local, site)) return refusal(command);
  return std::nullopt;
}

}  // namespace fw::acl
