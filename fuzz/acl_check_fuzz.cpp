// The permission check and the origin test on any call site, against the built tables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "framework/acl.hpp"
#include "require.hpp"

namespace {

using fw::acl::AppOrigin;
using kelo::fuzz::require;

constexpr AppOrigin linux_origin{"kelo", "localhost", ""};
constexpr AppOrigin windows_origin{"http", "kelo.localhost", "https"};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The origin rule written out plainly: one "blob:" layer, then "<scheme>://<host>" exactly,
// then the end or a path, query or fragment, and no blank, control or backslash anywhere.
bool expected_local(std::string_view url, const AppOrigin& origin) {
  if (starts_with(url, "blob:")) url.remove_prefix(5);
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\') return false;
  }
  for (const std::string_view scheme : {origin.scheme, origin.secure_scheme}) {
    if (scheme.empty()) continue;
    const std::string head = std::string(scheme) + "://" + std::string(origin.host);
    if (!starts_with(url, head)) continue;
    const std::string_view rest = url.substr(head.size());
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return true;
  }
  return false;
}

bool has_remote_entry(const fw::acl::Tables& tables) {
  for (const auto* table : {&tables.allowed, &tables.denied}) {
    for (const auto& [command, entries] : *table) {
      for (const auto& entry : entries) {
        if (!entry.local) return true;
      }
    }
  }
  return false;
}

const fw::acl::Tables& tables() {
  static const fw::acl::Tables built = [] {
    fw::acl::Tables t = fw::acl::build_tables();
    // The property below that remote pages reach nothing rests on this.
    require(!has_remote_entry(t), "the built tables grant no remote page");
    return t;
  }();
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the origin; the fields follow, the URL taking what is left.
  if (size == 0) return 0;
  const bool windows = (data[0] & 1u) != 0;
  FuzzedDataProvider in(data + 1, size - 1);
  const std::string command = in.ConsumeRandomLengthString(256);
  const std::string window = in.ConsumeRandomLengthString(64);
  const std::string webview = in.ConsumeRandomLengthString(64);
  const std::string url = in.ConsumeRemainingBytesAsString();
  const AppOrigin& origin = windows ? windows_origin : linux_origin;

  const bool local = fw::acl::is_local(url, origin);
  require(local == expected_local(url, origin), "is_local follows the origin rule");

  const auto refusal =
      fw::acl::check(tables(), command, fw::acl::CallSite{window, webview, url}, origin);
  if (refusal) {
    require(*refusal == "Command " + command + " not allowed by ACL",
            "the refusal names the command as sent");
  }
  if (!local) require(refusal.has_value(), "a page of another origin reaches no command");
  if (local && !starts_with(command, "plugin:")) {
    require(!refusal.has_value(), "application commands of our own pages pass unlooked-up");
  }
  if (local && command == fw::acl::fetch_channel_data_command) {
    require(!refusal.has_value(), "our own pages fetch channel data");
  }
  if (local && starts_with(command, "plugin:") && command != fw::acl::fetch_channel_data_command &&
      !refusal) {
    require(tables().allowed.count(command) == 1, "a module command passes only when granted");
  }
  return 0;
}
