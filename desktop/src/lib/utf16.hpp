#pragma once
// Strict conversions between UTF-16 and UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace kelo {

// Nothing for an unpaired surrogate anywhere; no replacement characters.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);

// Bytes that are not valid UTF-8 each become a lone surrogate (U+DC00 + byte), so the
// result never decodes back to a name that differs from the input.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace kelo
