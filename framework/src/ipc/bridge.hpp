#pragma once
// The two scripts put into every top frame: one in an isolated world that holds the per-run key
// and alone reaches the native handler, one in the page's world that defines the page's global.
// They talk through events on `document` whose detail is always a string.

#include <string>
#include <string_view>

namespace fw::ipc {

inline constexpr const char* bridge_world = "kelo-bridge";
inline constexpr const char* bridge_handler = "keloInvoke";
inline constexpr const char* bridge_global = "__KELO__";

// Source of the isolated world's script, with the key written into it.
std::string isolated_script(std::string_view key_hex);
// Source of the page world's script.
const std::string& page_script();
// A script for the isolated world that hands an event to the page's callback `handler`.
std::string event_delivery_script(std::uint64_t handler, std::string_view event_json);

}  // namespace fw::ipc
