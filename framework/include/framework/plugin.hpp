#pragma once
// Plugins of the platform: a name and an initialiser that reads the plugin's settings.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace fw {

struct Plugin {
  std::string name;
  // Called once while the application is built, with the configuration's settings for this
  // plugin (null when it has none). Returns an error text, empty on success.
  std::function<std::string(const nlohmann::json& settings)> initialise;
};

namespace plugins {

// Process control: exit and restart.
Plugin process();

// Self-update. Every option of the builder defaults to unset; endpoints and public key come
// from the configuration.
class UpdaterBuilder {
 public:
  Plugin build() const;
};

// Settings of the self-update plugin as read from the configuration.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
};
// Error text when the settings are not of the expected form, empty otherwise.
std::string read_updater_settings(const nlohmann::json& settings, UpdaterSettings& out);

}  // namespace plugins
}  // namespace fw
