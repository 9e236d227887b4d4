/*
 * Picks the image in an ICO file that best suits a wanted icon size. The directory is read with
 * bounds checks, and a malformed header or entry rejects the whole file.
 */
#include "framework/icon.hpp"

namespace fw {
namespace {

// Does no bounds check; callers must have verified that the bytes exist.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}

}  // namespace

int large_icon_size(int reported) noexcept {
  return reported <= 0 ? 32 : reported;
}

std::optional<IcoImage> pick_ico_image(std::span<const std::uint8_t> ico, int size) {
  constexpr std::size_t header = 6, entry = 16;
  if (ico.size() < header || le16(ico, 0) != 0 || le16(ico, 2) != 1) return std::nullopt;
  std::size_t count = le16(ico, 4);
  if (count == 0 || ico.size() < header + count * entry) return std::nullopt;

  std::optional<IcoImage> exact, larger, largest;
  const auto want = static_cast<std::uint32_t>(large_icon_size(size));
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t e = header + i * entry;
    IcoImage img;
    // The width is stored in one byte, where 0 stands for 256.
    img.width = ico[e] == 0 ? 256 : ico[e];
    img.height = ico[e + 1] == 0 ? 256 : ico[e + 1];
    // Held in 64 bits so that adding two 32-bit values cannot wrap past the size check.
    std::uint64_t length = le32(ico, e + 8), offset = le32(ico, e + 12);
    if (length == 0 || offset + length > ico.size()) return std::nullopt;
    img.data = ico.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    if (img.width == want && img.height == want && !exact) exact = img;
    if (img.width > want && (!larger || img.width < larger->width)) larger = img;
    if (!largest || img.width > largest->width) largest = img;
  }
  // With widths 16, 32 and 64, a wanted 48 gives 64, the smallest larger one, and a wanted 128
  // gives 64 as the largest there is.
  return exact ? exact : larger ? larger : largest;
}

}  // namespace fw
