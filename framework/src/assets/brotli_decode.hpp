#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fw::assets {

// Decodes one whole Brotli stream straight into a buffer of `decoded_size` bytes. A truncated or
// corrupt stream, trailing bytes, or output of another size gives none.
std::optional<std::vector<std::uint8_t>> decode_exact(std::span<const std::uint8_t> stream,
                                                      std::size_t decoded_size);

}  // namespace fw::assets
