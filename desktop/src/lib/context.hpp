#pragma once
// The application context of this shell, built on the start-up thread.

#include <framework/context.hpp>
#include <span>

namespace kelo {

// The executable's own icon file (desktop/icons/icon.ico), built in.
std::span<const std::uint8_t> icon_file() noexcept;

// Configuration, package information, permission tables, the asset table behind its provider
// and the default window icon (none when the icon cannot be decoded).
fw::Context build_context(const fw::AssetTable& assets);

}  // namespace kelo
