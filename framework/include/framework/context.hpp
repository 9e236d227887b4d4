#pragma once
// Everything the application needs, built once and moved by value into the platform.

#include <optional>

#include "framework/acl.hpp"
#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/icon.hpp"

namespace fw {

struct Context {
  Config config;
  PackageInfo package;
  acl::Tables tables;
  AssetProvider assets;
  std::optional<Icon> default_window_icon;
  // There is no application or tray icon, and no plugin page script is injected.
};

}  // namespace fw
