#pragma once
// The invoke channel on the Linux host: the bridge put into the pages of one webview and the
// native side that answers its calls.

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/acl.hpp"
#include "framework/invoke.hpp"

namespace fw::ipc {

struct AppInfo {
  std::string name;        // product name
  std::string version;     // package version text
  std::string identifier;  // reverse-domain application identifier
};

struct ChannelSetup {
  std::string window_label;   // label of the window that holds the view
  std::string webview_label;  // label of the view itself
  const acl::Tables* tables = nullptr;
  acl::AppOrigin origin;
  CommandHandler app_handler;  // the application's own commands
  AppInfo app;
  std::vector<std::string> plugins;  // names of the registered plugins, in order
  nlohmann::json plugin_settings;    // per plugin name, e.g. {"updater": {"endpoints": [], ...}}
};

// Puts the bridge into every top frame the view loads and answers its calls on the main thread.
// Call before the first load; the channel lives as long as the view. Each view needs its own
// user content manager (the default). The built-in modules are made once, from the first
// channel's setup, and shared by every view of the process.
void install_channel(WebKitWebView* view, ChannelSetup setup);

}  // namespace fw::ipc
