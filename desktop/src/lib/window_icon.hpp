#pragma once
// The default window icon as the platform provides it.

#include <framework/icon.hpp>
#include <optional>

namespace kelo {

// Icon 32512 of the executable at the system's large-icon size; none when it cannot be read.
std::optional<fw::Icon> default_window_icon();

}  // namespace kelo
