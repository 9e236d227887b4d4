/*
 * Collects plugins and a command handler for an application, runs the plugins' initialisers and
 * formats build errors for display. Plugins are initialised in the order they were added, and the
 * first problem ends the run as a BuildError.
 */
#include "framework/builder.hpp"

namespace fw {
namespace {

// Escapes quotes, backslashes and line feeds, so a message stays on one line; other characters are
// copied as they are.
std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string BuildError::debug() const {
  const char* name = "Runtime";
  switch (kind) {
    case Kind::runtime:
      name = "Runtime";
      break;
    case Kind::window:
      name = "Window";
      break;
    case Kind::webview:
      name = "Webview";
      break;
    case Kind::plugin:
      name = "PluginInitialization";
      break;
  }
  return std::string(name) + "(" + debug_quote(message) + ")";
}

Builder& Builder::plugin(Plugin p) {
  plugins_.push_back(std::move(p));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

std::optional<BuildError> initialise_plugins(const std::vector<Plugin>& plugins,
                                             const Config& config) {
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const Plugin& p = plugins[i];
    // A repeated name is noticed only when its second holder is reached, so the plugins before
    // that one have already been initialised.
    for (std::size_t j = 0; j < i; ++j)
      if (plugins[j].name == p.name)
        return BuildError{BuildError::Kind::plugin, p.name + ": registered twice"};
    nlohmann::json settings;  // null when the configuration has none for this plugin
    if (auto it = config.plugins.find(p.name); it != config.plugins.end()) settings = *it;
    // A plugin without an initialiser is accepted, yet its name still counts for the duplicate
    // check. An empty string from an initialiser means success.
    if (p.initialise) {
      if (std::string err = p.initialise(settings); !err.empty())
        return BuildError{BuildError::Kind::plugin, p.name + ": " + err};
    }
  }
  return std::nullopt;
}

}  // namespace fw
