// The scale's line reader and reading over a scripted port, against a byte-at-a-time model.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "line_reader.hpp"
#include "require.hpp"
#include "scale_reading.hpp"
#include "scale_text.hpp"
#include "scripted_port.hpp"

namespace {

using kelo::fuzz::require;
using kelo::test::Event;

// Script from the input: 0xFF a time-out, 0xFE a read error, 0xFD a chunk whose length is the
// next two bytes (little-endian), any other byte b a chunk of b bytes; chunks are cut short at
// the end of the input.
std::deque<Event> script_of(std::string_view in) {
  std::deque<Event> script;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i++]);
    if (b == 0xFF) {
      script.emplace_back(kelo::test::Timeout{});
    } else if (b == 0xFE) {
      script.emplace_back(kelo::test::ReadError{});
    } else {
      std::size_t length = b;
      if (b == 0xFD) {
        length = 0;
        for (int k = 0; k < 2 && i < in.size(); ++k)
          length |= static_cast<std::size_t>(static_cast<unsigned char>(in[i++])) << (8 * k);
      }
      script.emplace_back(std::string(in.substr(i, length)));
      i += std::min(length, in.size() - i);
    }
  }
  return script;
}

// The device as a stream of bytes and failed reads; an empty chunk reads as a failure, and
// so does every read after the script ends.
class Model {
 public:
  explicit Model(const std::deque<Event>& script) {
    for (const Event& e : script) {
      const auto* bytes = std::get_if<std::string>(&e);
      if (bytes == nullptr || bytes->empty()) {
        items_.push_back(std::nullopt);
      } else {
        for (const char c : *bytes) items_.push_back(c);
      }
    }
  }

  // One line: bytes up to an LF, at most max_line of them; a failed read ends it unmade.
  std::optional<std::string> read_line() {
    std::string line;
    for (;;) {
      if (items_.empty()) return std::nullopt;
      const std::optional<char> item = items_.front();
      items_.pop_front();
      if (!item) return std::nullopt;
      line += *item;
      if (*item == '\n') {
        const bool rest_of_long = in_long_;
        in_long_ = false;
        if (rest_of_long) return std::nullopt;
        return line;
      }
      if (line.size() == kelo::LineReader::max_line) {
        in_long_ = true;
        return std::nullopt;
      }
    }
  }

 private:
  std::deque<std::optional<char>> items_;
  bool in_long_ = false;
};

void check_lines(const std::deque<Event>& script) {
  kelo::test::ScriptedPort port(script);
  kelo::LineReader reader(port);
  Model model(script);
  for (int call = 0; call < 12; ++call) {
    std::string line;
    const bool ok = reader.read_line(line);
    const std::optional<std::string> want = model.read_line();
    require(ok == want.has_value(), "a line is made exactly when the model makes one");
    if (ok) require(line == *want, "the line holds the model's bytes");
    require(line.size() <= kelo::LineReader::max_line, "a call takes at most max_line bytes");
  }
}

void check_reading(const std::deque<Event>& script) {
  kelo::test::ScriptedPort port(script);
  const kelo::Outcome<std::string> got = kelo::read_reading(port);

  Model model(script);
  std::optional<std::string> want;
  for (int attempt = 0; attempt < kelo::scale_attempts && !want; ++attempt) {
    const auto line = model.read_line();
    if (!line || !kelo::is_utf8(*line)) continue;
    const std::string_view reading = kelo::trim_white_space(*line);
    if (!reading.empty()) want = std::string(reading);
  }
  if (want) {
    const auto* reading = std::get_if<std::string>(&got);
    require(reading != nullptr && *reading == *want, "the reading is the first good line");
  } else {
    const auto* error = std::get_if<kelo::ErrorText>(&got);
    require(error != nullptr && error->text == "پاسخی از ترازو دریافت نشد",
            "no good line within the attempts gives the no-answer text");
  }
  require(port.reads() <= kelo::scale_attempts * static_cast<int>(kelo::LineReader::max_line + 1),
          "the reading gives up after its attempts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::deque<Event> script =
      script_of(std::string_view(reinterpret_cast<const char*>(data), size));
  check_lines(script);
  check_reading(script);
  return 0;
}
