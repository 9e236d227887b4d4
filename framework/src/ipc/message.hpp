#pragma once
// The text the bridge posts for one call, and the text it gets back.
//
// A call is: the 32 hex digits of the per-run key, the body kind ('j' for JSON text, 'b' for
// base64 bytes), the command as a JSON string, then the body. An answer is 'o' followed by the
// success value as JSON, or 'e' followed by the error text.

#include <string>
#include <string_view>

#include "framework/invoke.hpp"

namespace fw::ipc {

enum class MessageStatus {
  dropped,    // no key or the wrong key: gets no answer at all
  malformed,  // right key but not a call the bridge would write
  ok,
};

struct Message {
  MessageStatus status = MessageStatus::dropped;
  BodyKind kind = BodyKind::json;
  std::string command;
  std::string body;  // JSON text, or the decoded bytes
};

Message parse_message(std::string_view text, std::string_view key);

std::string encode_answer(const InvokeAnswer& answer);

inline constexpr std::string_view malformed_text = "malformed invoke request";

}  // namespace fw::ipc
