#pragma once
// The shell's compiled-in configuration: the text of desktop/kelo.conf.json, built into the
// executable, and what is read from it.

#include <framework/config.hpp>
#include <string_view>

namespace kelo {

// The configuration document exactly as it was when the executable was built.
std::string_view config_text() noexcept;

// Typed configuration; a fatal error when the document is malformed.
fw::Config build_config(std::string_view text = config_text());

// Package information with the version parsed as a semantic version; a fatal error when the
// version text is not one.
fw::PackageInfo build_package_info(const fw::Config& config, std::string_view text = config_text());

}  // namespace kelo
