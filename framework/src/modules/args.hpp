#pragma once
// Reads a module command's named arguments; a failure answers the call with the invalid-args
// text and the getter gives none.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/module.hpp"

namespace fw::modules {

// How a JSON reader names what it found: `string "x"`, `integer `5``, `map`, ...
std::string describe_json(const nlohmann::json& value);

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

class Args {
 public:
  // Arrays and objects nested deeper than this make the whole body fail.
  static constexpr int max_depth = 128;

  explicit Args(ipc::ModuleCall& call);

  // Required keys.
  std::optional<std::string> string(std::string_view key);
  std::optional<std::uint64_t> u64(std::string_view key);
  std::optional<std::int64_t> i64(std::string_view key);
  std::optional<std::vector<std::string>> strings(std::string_view key);
  std::optional<nlohmann::json> value(std::string_view key);
  // Optional keys: absent or null gives `fallback`; the wrong type still fails.
  std::optional<std::optional<std::string>> optional_string(std::string_view key);
  std::optional<std::int32_t> optional_i32(std::string_view key, std::int32_t fallback);
  // Any JSON value, null when absent.
  nlohmann::json value_or_null(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key);
  void fail(std::string_view key, const std::string& reason);

  ipc::ModuleCall& call_;
  nlohmann::json object_;
  bool bytes_ = false;
  bool too_deep_ = false;
};

}  // namespace fw::modules
