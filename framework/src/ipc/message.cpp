/*
 * Peels one posted text from the front, key first, then kind, command name and body, and puts the
 * answer back into text. Nothing after the key is looked at until the key matches.
 */
#include "ipc/message.hpp"

#include <nlohmann/json.hpp>

#include "ipc/base64.hpp"
#include "ipc/key.hpp"

namespace fw::ipc {
namespace {

// Length of the JSON string literal at the start of `text`, or 0 when there is none.
std::size_t json_string_length(std::string_view text) {
  if (text.empty() || text[0] != '"') return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    // An escaped character is stepped over, so `"a\"b"` gives 6 rather than stopping at the inner
    // quote.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

Message parse_message(std::string_view text, std::string_view key) {
  Message m;
  if (text.size() < key_hex_length || !keys_equal(text.substr(0, key_hex_length), key)) return m;
  // From here every early return reports malformed; ok is set only after the last piece is read.
  m.status = MessageStatus::malformed;
  text.remove_prefix(key_hex_length);
  if (text.empty() || (text[0] != 'j' && text[0] != 'b')) return m;
  m.kind = text[0] == 'j' ? BodyKind::json : BodyKind::bytes;
  text.remove_prefix(1);
  const std::size_t n = json_string_length(text);
  if (n == 0) return m;
  // The length scan only finds the end; the parser, with exceptions off, rejects bad escapes and
  // decodes good ones.
  auto name = nlohmann::json::parse(text.substr(0, n), nullptr, false);
  if (!name.is_string()) return m;
  m.command = name.get<std::string>();
  text.remove_prefix(n);
  if (m.kind == BodyKind::bytes) {
    auto bytes = base64_decode(text);
    if (!bytes) return m;
    m.body = std::move(*bytes);
  } else {
    m.body.assign(text);
  }
  m.status = MessageStatus::ok;
  return m;
}

std::string encode_answer(const InvokeAnswer& answer) {
  std::string out;
  out.reserve(answer.payload.size() + 1);
  out.push_back(answer.ok ? 'o' : 'e');
  out += answer.payload;
  return out;
}

}  // namespace fw::ipc
