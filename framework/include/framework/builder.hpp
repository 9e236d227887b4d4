#pragma once
// The application builder: plugins in registration order, one command handler, and the build
// of the application from a context.

#include <memory>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/invoke.hpp"
#include "framework/plugin.hpp"

namespace fw {

// Why the application could not be built; `debug()` is the text the shell prints.
struct BuildError {
  enum class Kind { runtime, window, webview, plugin };
  Kind kind = Kind::runtime;
  std::string message;

  std::string debug() const;
};

struct BuildResult {
  std::unique_ptr<App> app;  // set on success
  BuildError error;
};

class Builder {
 public:
  Builder() = default;  // the platform's defaults: no plugin, a handler that knows nothing

  Builder& plugin(Plugin p);
  Builder& invoke_handler(CommandHandler handler);

  const std::vector<Plugin>& plugins() const noexcept { return plugins_; }
  const CommandHandler& handler() const noexcept { return handler_; }

  // Starts the platform's runtime, initialises the plugins and opens the configured windows.
  // Implemented by the host of the platform in use.
  BuildResult build(Context context) &&;

 private:
  std::vector<Plugin> plugins_;
  CommandHandler handler_ = [](InvokeRequest&) { return false; };
};

// Initialises every plugin with its settings from `config`, in order; the first error found.
std::optional<BuildError> initialise_plugins(const std::vector<Plugin>& plugins,
                                             const Config& config);

}  // namespace fw
