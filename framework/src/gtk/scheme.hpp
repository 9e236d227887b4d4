#pragma once
// The private scheme of the Linux host and its answers from the asset provider.

#include <webkit2/webkit2.h>

#include "framework/assets.hpp"

namespace fw::gtk {

inline constexpr const char* kScheme = "kelo";
inline constexpr const char* kHost = "localhost";
inline constexpr const char* kPrefix = "kelo://localhost";  // also the origin

// Registers the scheme on `context`; every request is answered from `assets`, which must
// outlive the context.
void register_scheme(WebKitWebContext* context, const AssetProvider& assets);

}  // namespace fw::gtk
