#pragma once
// One call of the page through the invoke channel, as the command handlers see it.

#include <functional>
#include <string>
#include <string_view>

namespace fw {

// What the page passed as the call's arguments: a JSON text (normally an object of named
// arguments), or raw bytes when the page sent an ArrayBuffer or typed array.
enum class BodyKind { json, bytes };

// The single answer of a call. `ok` carries the success value as compact JSON text; otherwise
// `payload` is the error text itself (the channel hands it to the page as a JSON string).
struct InvokeAnswer {
  bool ok = false;
  std::string payload;
};

using Responder = std::function<void(InvokeAnswer)>;

struct InvokeRequest {
  std::string_view command;  // exactly as the page sent it
  BodyKind kind = BodyKind::json;
  std::string_view body;  // JSON text, or the raw bytes; valid for the duration of the call
  Responder respond;      // call exactly once when the handler takes the request
};

// The application's own handler: returns false, without answering, for a name it does not know.
using CommandHandler = std::function<bool(InvokeRequest&)>;

inline InvokeAnswer answer_ok(std::string json) { return {true, std::move(json)}; }
inline InvokeAnswer answer_error(std::string text) { return {false, std::move(text)}; }

}  // namespace fw
