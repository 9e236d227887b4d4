#pragma once
// Standard base64 (RFC 4648, with padding): how a bytes payload crosses the bridge.

#include <optional>
#include <string>
#include <string_view>

namespace fw::ipc {

// The decoded bytes, or none when the text is not canonical padded base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace fw::ipc
