/*
 * Hands the icon loaded by the OS layer to the framework, moving its pixel buffer.
 */
#include "window_icon.hpp"

#include "window_icon_win32.hpp"

namespace kelo {

std::optional<fw::Icon> default_window_icon() {
  auto pixels = os::load_default_window_icon();
  if (!pixels) return std::nullopt;
  return fw::Icon{pixels->width, pixels->height, std::move(pixels->rgba)};
}

}  // namespace kelo
