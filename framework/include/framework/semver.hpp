#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers after "-", empty when none
  std::string build;  // dot-separated identifiers after "+", empty when none

  bool operator==(const Version&) const = default;
};

// Strict parse: no leading "v", no leading zeros in numbers, no empty identifiers.
std::optional<Version> parse_version(std::string_view text);

std::string to_string(const Version& v);

}  // namespace fw
