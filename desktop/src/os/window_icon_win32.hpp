#pragma once
// The default window icon: the executable's icon resource read back as RGBA pixels.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelo::os {

struct IconPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The resource id of the application's icon group.
constexpr int kDefaultIconResource = 32512;

// Icon 32512 of this executable at the system's large-icon size; none when it is missing,
// monochrome or cannot be read.
std::optional<IconPixels> load_default_window_icon();

// Icon `resource` of `module`, loaded at width x height.
std::optional<IconPixels> load_icon_pixels(HMODULE module, int resource, int width, int height);

}  // namespace kelo::os
