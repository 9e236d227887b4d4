#pragma once
// The built-in modules: app, event, path, resources, webview and window always; process and
// updater only when their plugin is registered. Image, menu and tray are not offered.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ipc/module.hpp"
#include "modules/host.hpp"

namespace fw::modules {

struct AppDetails {
  std::string name;
  std::string version;
  std::string identifier;
  std::string framework_version;
  std::optional<std::string> bundle_type;  // how the running copy was packaged, when known
};

class EventModule;

struct BuiltinModules {
  std::vector<std::shared_ptr<ipc::Module>> modules;
  std::shared_ptr<EventModule> events;  // also in `modules`; the host tells it of new pages
};

// `plugin_settings` holds per plugin name its settings, e.g. {"updater": {"endpoints": []}}.
BuiltinModules builtin_modules(Host& host, AppDetails app, const std::vector<std::string>& plugins,
                               const nlohmann::json& plugin_settings);

std::shared_ptr<ipc::Module> make_app_module(AppDetails app);
std::shared_ptr<ipc::Module> make_path_module(Host& host, std::string identifier);
std::shared_ptr<ipc::Module> make_resources_module();
std::shared_ptr<ipc::Module> make_webview_module(Host& host);
std::shared_ptr<ipc::Module> make_window_module(Host& host);
std::shared_ptr<ipc::Module> make_process_module(Host& host);
std::shared_ptr<ipc::Module> make_updater_module(std::vector<std::string> endpoints);

}  // namespace fw::modules
