/*
 * Turns the JSON configuration text into the typed configuration and the package information,
 * ending in a fatal error where a required part is unusable. The product name and version come
 * from the typed configuration, the other package fields from a second parse of the text.
 */
#include "config.hpp"

#include <framework/fatal.hpp>
#include <nlohmann/json.hpp>

namespace kelo {

fw::Config build_config(std::string_view text) {
  fw::ConfigResult r = fw::parse_config(text);
  if (!r.config) fw::fatal("the compiled-in configuration is malformed: " + r.error);
  return std::move(*r.config);
}

fw::PackageInfo build_package_info(const fw::Config& config, std::string_view text) {
  fw::PackageInfo info;
  info.name = config.product_name;
  auto version = fw::parse_version(config.version);
  if (!version) fw::fatal("the package version is not a semantic version: " + config.version);
  info.version = std::move(*version);
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  // An unparsable text or an absent section becomes an empty object, leaving the fields below
  // empty.
  const auto package =
      doc.is_object() ? doc.value("package", nlohmann::json::object()) : nlohmann::json::object();
  if (!package.is_object()) fw::fatal("the package section is not an object");
  info.crate_name = package.value("name", std::string());
  info.description = package.value("description", std::string());
  std::string authors;
  // Joins the string entries with colons and skips others: ["A", 1, "B"] gives "A:B".
  for (const auto& a : package.value("authors", nlohmann::json::array())) {
    if (!a.is_string()) continue;
    if (!authors.empty()) authors += ":";
    authors += a.get<std::string>();
  }
  info.authors = authors;
  return info;
}

}  // namespace kelo
