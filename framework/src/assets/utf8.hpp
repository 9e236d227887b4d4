#pragma once

#include <string>
#include <string_view>

namespace fw::assets {

bool utf8_valid(std::string_view s) noexcept;

// Replaces each maximal ill-formed subpart with U+FFFD, as the Unicode standard recommends.
std::string utf8_lossy(std::string_view s);

}  // namespace fw::assets
