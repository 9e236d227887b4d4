#pragma once
// The application's configuration and package information, as the platform reads them.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/semver.hpp"

namespace fw {

// One window. Fields not set by the configuration keep the platform's defaults below.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // page under the private scheme
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool maximized = false;
  bool create = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool drag_drop = true;
  bool use_https_scheme = false;
  std::optional<std::string> user_agent;
};

struct BuildConfig {
  std::string web_dist;                // relative to the shell's directory
  std::optional<std::string> dev_url;  // none: always the embedded build
};

struct Config {
  std::string product_name;
  std::string binary_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  BuildConfig build;
  std::vector<std::string> packaging_icons;
  std::optional<std::string> csp;                     // content security policy; none configured
  nlohmann::json plugins = nlohmann::json::object();  // settings per plugin name
};

struct PackageInfo {
  std::string name;
  Version version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the package's own name
};

// Reads a configuration document. Returns the first problem found as text.
struct ConfigResult {
  std::optional<Config> config;
  std::string error;
};
ConfigResult parse_config(std::string_view json_text);

}  // namespace fw
