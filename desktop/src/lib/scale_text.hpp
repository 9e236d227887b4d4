#pragma once
// Text checks for a line read from the scale.

#include <string_view>

namespace kelo {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool is_utf8(std::string_view bytes);

// text without the Unicode white space at both ends; the inside is left alone. text must be
// well-formed UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace kelo
