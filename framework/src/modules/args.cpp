/*
 * Parses a call's body once, in the constructor, and lets the getters pick typed values out of the
 * result. The constructor answers nothing; a body that cannot be used is remembered and reported
 * by the getter that needs it. Required getters go through find(), which answers the call itself
 * when it fails, so an empty result means the call is already answered and the caller must return
 * without responding again. value_or_null() is the exception: it never answers.
 */
#include "modules/args.hpp"

#include <limits>

namespace fw::modules {

// Scalars come with their value, containers by kind alone: 5 gives "integer `5`", [1,2] gives
// "sequence".
std::string describe_json(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string t = "invalid args `";
  t += key;
  t += "` for command `";
  t += command;
  t += "`: ";
  t += reason;
  return t;
}

Args::Args(ipc::ModuleCall& call) : call_(call) {
  // For a bytes payload object_ stays null, so later tests must look at bytes_ to tell it from a
  // JSON null body.
  if (call.request.kind == BodyKind::bytes) {
    bytes_ = true;
    return;
  }
  // Values are later copied and written out recursively, so a page must not nest them deep
  // enough to exhaust the stack: past the limit the whole body is refused.
  const auto depth_limit = [this](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    // The outermost container has depth 0, so 128 nested levels pass and the 129th sets the flag.
    // Returning false drops values but does not stop the parse.
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= max_depth)
      too_deep_ = true;
    return !too_deep_;
  };
  object_ = nlohmann::json::parse(call.request.body, depth_limit, false);
  // The parser turns a root dropped by the callback into null, which the optional getters would
  // read as no arguments given; marking it discarded makes them fail.
  if (too_deep_) object_ = nlohmann::json(nlohmann::json::value_t::discarded);
}

void Args::fail(std::string_view key, const std::string& reason) {
  call_.request.respond(answer_error(invalid_args_text(key, call_.command, reason)));
}

// The result points into object_, so it lives no longer than this Args. Both flags are tested
// before the JSON itself, since object_ is then merely null or discarded and would give a
// misleading reason.
const nlohmann::json* Args::find(std::string_view key) {
  std::string cmd(call_.command);
  if (bytes_) {
    fail(key, "command " + cmd + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (too_deep_) {
    fail(key, "recursion limit exceeded");
    return nullptr;
  }
  if (object_.is_discarded()) {
    fail(key, "the arguments are not valid JSON");
    return nullptr;
  }
  if (!object_.is_object()) {
    fail(key, "invalid type: " + describe_json(object_) + ", expected a map");
    return nullptr;
  }
  auto it = object_.find(key);
  if (it == object_.end()) {
    fail(key, "command " + cmd + " missing required key " + std::string(key));
    return nullptr;
  }
  return &*it;
}

std::optional<nlohmann::json> Args::value(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  return *v;
}

nlohmann::json Args::value_or_null(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nlohmann::json() : *it;
}

std::optional<std::string> Args::string(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, "invalid type: " + describe_json(*v) + ", expected a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::uint64_t> Args::u64(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  // The parser stores non-negative integers as unsigned, so only negative ones reach the next
  // branch: -5 is an invalid value, 5.0 an invalid type.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    fail(key, "invalid value: " + describe_json(*v) + ", expected u64");
  } else {
    fail(key, "invalid type: " + describe_json(*v) + ", expected u64");
  }
  return std::nullopt;
}

std::optional<std::int64_t> Args::i64(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  // Numbers from 9223372036854775808 up to the u64 limit are stored as unsigned and would wrap to
  // negative when read as i64.
  const bool too_big =
      v->is_number_unsigned() &&
      v->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  if (v->is_number_integer() && !too_big) return v->get<std::int64_t>();
  if (too_big) {
    fail(key, "invalid value: " + describe_json(*v) + ", expected i64");
  } else {
    fail(key, "invalid type: " + describe_json(*v) + ", expected i64");
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> Args::strings(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) {
    fail(key, "invalid type: " + describe_json(*v) + ", expected a sequence");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  // One item of another type fails the whole list; an empty array gives an empty list.
  for (const auto& item : *v) {
    if (!item.is_string()) {
      fail(key, "invalid type: " + describe_json(item) + ", expected a string");
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The outer optional is empty when the call was refused, the inner one when the key is absent or
// null.
std::optional<std::optional<std::string>> Args::optional_string(std::string_view key) {
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return std::optional<std::string>();
    if (it->is_string()) return std::optional<std::string>(it->get<std::string>());
    fail(key, "invalid type: " + describe_json(*it) + ", expected a string");
    return std::nullopt;
  }
  // Only a JSON null body counts as no arguments at all; the required getters refuse even that.
  if (bytes_ || object_.is_discarded() || !object_.is_null()) {
    find(key);  // answers with the reason
    return std::nullopt;
  }
  return std::optional<std::string>();
}

std::optional<std::int32_t> Args::optional_i32(std::string_view key, std::int32_t fallback) {
  if (!object_.is_object()) {
    if (object_.is_null() && !bytes_) return fallback;
    find(key);
    return std::nullopt;
  }
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return fallback;
  if (it->is_number_integer() || it->is_number_unsigned()) {
    // Reading a large unsigned as i64 would wrap: 18446744073709551615 would become -1 and pass
    // the range test. Negative numbers skip this test and meet the range check below.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() <= 0x7fffffffu) {
      const auto n = it->get<std::int64_t>();
      if (n >= std::numeric_limits<std::int32_t>::min() &&
          n <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(n);
    }
    fail(key, "invalid value: " + describe_json(*it) + ", expected i32");
    return std::nullopt;
  }
  fail(key, "invalid type: " + describe_json(*it) + ", expected i32");
  return std::nullopt;
}

}  // namespace fw::modules
