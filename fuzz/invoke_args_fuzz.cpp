// The device commands' argument decoding and dispatch on any body, checked against the
// arguments a full JSON parse of the same body gives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "args.hpp"
#include "dispatch.hpp"
#include "require.hpp"

namespace {

using json = nlohmann::json;
using kelo::fuzz::require;

// What a decoder must give: the arguments, or the key its error names.
struct Expected {
  // When this is set, `values` may still hold the keys that passed before it, so callers test it
  // first and leave `values` alone.
  std::optional<std::string> failing_key;
  json values = json::object();
};

// The parser stores non-negative integers as unsigned and anything with a minus sign as signed,
// which is why "-0" needs its own branch. Floats are refused even when whole, such as 1.0. `out`
// is also written when the value is over `max`, so it counts only after a true result.
bool integer_in(const json& v, std::uint64_t max, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return out <= max;
  }
  if (v.is_number_integer() && v.get<std::int64_t>() == 0) {  // "-0"
    out = 0;
    return true;
  }
  return false;
}

// An empty array passes. One element outside 0 to 255, or one that is not an integer, fails the
// whole array.
bool is_bytes(const json& v) {
  if (!v.is_array()) return false;
  for (const json& e : v) {
    std::uint64_t n = 0;
    if (!integer_in(e, 0xff, n)) return false;
  }
  return true;
}

enum class Want { string, u32, bytes };
struct Key {
  const char* name;
  Want want;
};

// Keys are tried in the order given and the first that fails is reported, so that order must be
// the one in which the decoder reads its arguments. `keys` must not be empty: a bytes body or text
// that is not JSON is blamed on the first key.
Expected expect(fw::BodyKind kind, std::string_view body, std::initializer_list<Key> keys) {
  Expected out;
  if (kind == fw::BodyKind::bytes) {
    out.failing_key = keys.begin()->name;
    return out;
  }
  // The null pointer means no parser callback and `false` turns exceptions off, so bad text comes
  // back as a discarded value instead of a throw.
  const json doc = json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded()) {
    out.failing_key = keys.begin()->name;
    return out;
  }
  for (const Key& key : keys) {
    // A document such as `[]` or `null` parses but has no members; it takes the end iterator here
    // and fails on the first key, as a missing member does.
    const auto found = doc.is_object() ? doc.find(key.name) : doc.end();
    bool ok = doc.is_object() && found != doc.end();
    if (ok) {
      std::uint64_t n = 0;
      switch (key.want) {
        case Want::string:
          ok = found->is_string();
          break;
        case Want::u32:
          ok = integer_in(*found, 0xffffffffu, n);
          break;
        case Want::bytes:
          ok = is_bytes(*found);
          break;
      }
    }
    if (!ok) {
      out.failing_key = key.name;
      return out;
    }
    // Only values that passed their type check are stored, so the typed reads in the callers
    // cannot throw.
    out.values[key.name] = *found;
  }
  return out;
}

// The wording after the colon is left open, but some must follow: for `port` the text starts with
// "invalid args `port` for command `read_scale`: " and has to be longer than that.
void require_error_names(const std::string& text, const std::string& key, const char* command) {
  const std::string head = "invalid args `" + key + "` for command `" + command + "`: ";
  require(text.substr(0, head.size()) == head && text.size() > head.size(),
          "the error names the first failing argument and its command");
}

// With several bad arguments the error must name the earliest in the order kind, address, data:
// `{}` names `kind`, and `{"kind":"x","data":[]}` names `address`.
void check_print_raw(fw::BodyKind kind, std::string_view body) {
  const Expected want = expect(
      kind, body, {{"kind", Want::string}, {"address", Want::string}, {"data", Want::bytes}});
  const auto got = kelo::decode_print_raw_args(kind, body);
  if (want.failing_key) {
    const auto* error = std::get_if<kelo::ErrorText>(&got);
    require(error != nullptr, "print_raw arguments that do not fit are refused");
    require_error_names(error->text, *want.failing_key, "print_raw");
    return;
  }
  const auto* args = std::get_if<kelo::PrintRawArgs>(&got);
  require(args != nullptr, "well-formed print_raw arguments decode");
  require(args->kind == want.values["kind"].get<std::string>(), "kind decodes to its value");
  require(args->address == want.values["address"].get<std::string>(),
          "address decodes to its value");
  std::vector<std::uint8_t> data;
  // The cast loses nothing, because is_bytes has already limited each element to 0 to 255.
  for (const json& e : want.values["data"]) data.push_back(static_cast<std::uint8_t>(e.get<int>()));
  require(args->data == data, "data decodes to its bytes");
}

// `baud` may be anything up to 4294967295, zero included; 4294967296 must be refused with an error
// that names `baud`.
void check_read_scale(fw::BodyKind kind, std::string_view body) {
  const Expected want = expect(kind, body, {{"port", Want::string}, {"baud", Want::u32}});
  const auto got = kelo::decode_read_scale_args(kind, body);
  if (want.failing_key) {
    const auto* error = std::get_if<kelo::ErrorText>(&got);
    require(error != nullptr, "read_scale arguments that do not fit are refused");
    require_error_names(error->text, *want.failing_key, "read_scale");
    return;
  }
  const auto* args = std::get_if<kelo::ReadScaleArgs>(&got);
  require(args != nullptr, "well-formed read_scale arguments decode");
  require(args->port == want.values["port"].get<std::string>(), "port decodes to its value");
  require(args->baud == want.values["baud"].get<std::uint32_t>(), "baud decodes to its value");
}

// Dispatch with bodies that count their calls and answer with text taken from the input.
void check_dispatch(std::string_view command, fw::BodyKind kind, std::string_view body) {
  int body_calls = 0;
  const std::string echoed(body);
  kelo::CommandBodies bodies{
      [&]() -> kelo::Outcome<std::vector<kelo::PrinterInfo>> {
        ++body_calls;
        return std::vector<kelo::PrinterInfo>{{echoed, "usb", echoed}};
      },
      [&](std::string_view, std::string_view address, std::span<const std::uint8_t>) {
        ++body_calls;
        // An empty address gives an error from the body itself, so print_raw can fail after its
        // arguments decoded and both kinds of outcome pass through the dispatcher.
        if (address.empty()) return kelo::Outcome<std::monostate>(kelo::ErrorText{echoed});
        return kelo::Outcome<std::monostate>(std::monostate{});
      },
      [&](std::string_view, std::uint32_t) {
        ++body_calls;
        return kelo::Outcome<std::string>(echoed);  // any bytes, valid UTF-8 or not
      },
  };
  std::vector<fw::InvokeAnswer> answers;
  fw::InvokeRequest request{command, kind, body,
                            [&](fw::InvokeAnswer a) { answers.push_back(std::move(a)); }};
  const bool handled = kelo::dispatch_command(request, bodies);
  const bool known =
      command == "list_printers" || command == "print_raw" || command == "read_scale";
  require(handled == known, "exactly the three names are handled");
  // An unknown name must be left unanswered, not answered with an error, since the caller learns
  // of it from the false result.
  require(answers.size() == (known ? 1u : 0u), "a handled call is answered once");
  require(body_calls <= 1, "a body runs at most once");
  if (!known) return;
  const fw::InvokeAnswer& answer = answers.front();
  if (answer.ok) {
    require(json::accept(answer.payload), "a success value is JSON text");
  }
  // list_printers has no arguments to decode, so this stays true and its body must run whatever
  // the kind and text of the request.
  bool decoded = true;
  if (command == "print_raw") {
    decoded = std::holds_alternative<kelo::PrintRawArgs>(kelo::decode_print_raw_args(kind, body));
  } else if (command == "read_scale") {
    decoded = std::holds_alternative<kelo::ReadScaleArgs>(kelo::decode_read_scale_args(kind, body));
  }
  require(body_calls == (decoded ? 1 : 0), "a body runs only when its arguments decoded");
}

}  // namespace

// The first byte picks the command and the body's kind; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Four names keep the two-bit index in range, and the last differs from a real command only by
  // its capital, so it checks that names are matched by case.
  static constexpr std::string_view names[] = {"print_raw", "read_scale", "list_printers",
                                               "Print_raw"};
  const std::string_view command = names[data[0] & 3u];
  // Bit 2 gives the kind and the higher bits are ignored: a first byte of 5 is read_scale with a
  // bytes body.
  const fw::BodyKind kind = (data[0] & 4u) != 0 ? fw::BodyKind::bytes : fw::BodyKind::json;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  // Both decoders see every body, whichever command was picked; the command matters only to
  // check_dispatch.
  check_print_raw(kind, body);
  check_read_scale(kind, body);
  check_dispatch(command, kind, body);
  return 0;
}
