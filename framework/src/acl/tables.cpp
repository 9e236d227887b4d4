// Turns the generated rows into the tables the check reads.

#include <iterator>

#include "framework/acl.hpp"
#include "generated.hpp"

namespace fw::acl {
namespace {

// Converts one generated context to the owned form that the check reads. The URL pattern is set
// only for a remote context; a local one leaves it empty.
Entry make_entry(const generated::Context& context) {
  Entry entry;
  entry.local = context.local;
  if (!context.local) entry.remote_url.emplace(std::string(context.remote_url));
  entry.windows.reserve(context.windows.size());
  for (const std::string_view window : context.windows)
    entry.windows.emplace_back(std::string(window));
  entry.webviews.reserve(context.webviews.size());
  for (const std::string_view webview : context.webviews)
    entry.webviews.emplace_back(std::string(webview));
  return entry;
}

void fill(CommandTable& table, std::span<const generated::Row> rows) {
  const auto contexts = generated::contexts();
  for (const generated::Row& row : rows) {
    // Rows arrive sorted, so each new identifier goes at the end.
    auto at = table.end();
    // Rows of one command are neighbours, so comparing with the last key is enough to group them:
    // rows a, a, b give a two entries and b one.
    if (!table.empty() && std::prev(at)->first == row.command) {
      --at;
    } else {
      at = table.emplace_hint(at, std::string(row.command), std::vector<Entry>{});
    }
    // The index is not checked here, so each row must name an existing context.
    at->second.push_back(make_entry(contexts[row.context]));
  }
}

}  // namespace

Tables build_tables() {
  Tables tables;
  fill(tables.allowed, generated::allowed_rows());
  fill(tables.denied, generated::denied_rows());
  // With this off, check() lets local pages call commands without the "plugin:" prefix even though
  // no table lists them.
  tables.app_command_lookup = false;
  return tables;
}

}  // namespace fw::acl
