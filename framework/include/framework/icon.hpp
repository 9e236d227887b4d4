#pragma once
// Window icons: an RGBA image, and the choice of one image out of an ICO file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fw {

struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The system's large-icon size with the rule that a size of 0 or less means 32.
int large_icon_size(int reported) noexcept;

struct IcoImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> data;  // the image's bytes (PNG or BMP) inside the file
};

// The image of an ICO file to show at `size`: the exact size if present, else the smallest
// larger one, else the largest. None when the directory is malformed or empty.
std::optional<IcoImage> pick_ico_image(std::span<const std::uint8_t> ico, int size);

// Decodes the picked image to RGBA scaled to size x size; none on any failure (host layer).
std::optional<Icon> decode_ico(std::span<const std::uint8_t> ico, int size);

}  // namespace fw
