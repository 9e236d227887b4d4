#pragma once
// Content type of a served file: a signature table over the first bytes, then the path's
// extension.

#include <optional>
#include <span>
#include <string_view>

namespace fw::assets {

// The type named by the first signature that matches `bytes`, or none.
std::optional<std::string_view> sniff(std::span<const unsigned char> bytes) noexcept;

// The type for the extension of `path` (text after its last ".", or the whole path), compared
// case-sensitively; "text/html" for anything not listed.
std::string_view extension_type(std::string_view path) noexcept;

// A ".svg" path is never sniffed, and a sniffed "text/plain" defers to the extension.
std::string_view content_type(std::string_view path, std::span<const unsigned char> bytes) noexcept;

}  // namespace fw::assets
