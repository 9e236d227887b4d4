/*
 * Defines the "process" and "updater" plugins. The first accepts any settings; the second checks
 * its own when initialised, and an empty string means success.
 */
#include "framework/plugin.hpp"

namespace fw::plugins {

Plugin process() {
  return {"process", [](const nlohmann::json&) { return std::string(); }};
}

// `out` is reset first, so null settings succeed with empty values. After an error it may hold the
// endpoints read so far, so use it only when the returned text is empty.
std::string read_updater_settings(const nlohmann::json& settings, UpdaterSettings& out) {
  out = {};
  if (settings.is_null()) return {};
  if (!settings.is_object()) return "updater settings are not an object";
  if (auto it = settings.find("endpoints"); it != settings.end()) {
    if (!it->is_array()) return "updater endpoints are not a list";
    for (const auto& e : *it) {
      if (!e.is_string()) return "an updater endpoint is not a text";
      out.endpoints.push_back(e.get<std::string>());
    }
  }
  if (auto it = settings.find("pubkey"); it != settings.end()) {
    if (!it->is_string()) return "the updater public key is not a text";
    out.pubkey = it->get<std::string>();
  }
  return {};
}

Plugin UpdaterBuilder::build() const {
  // With no endpoint the plugin has no server to ask; nothing starts a check on its own.
  return {"updater", [](const nlohmann::json& settings) {
            UpdaterSettings s;
            return read_updater_settings(settings, s);
          }};
}

}  // namespace fw::plugins
