#include "context.hpp"

#include "config.hpp"
#ifdef _WIN32
#include "window_icon.hpp"
#endif

namespace kelo {
namespace {

// The size the system draws title-bar icons at; the host has no query of its own for it.
constexpr int kReportedLargeIconSize = 32;

}  // namespace

fw::Context build_context(const fw::AssetTable& assets) {
  fw::Config config = build_config();
  fw::PackageInfo package = build_package_info(config);
  fw::acl::Tables tables = fw::acl::build_tables();
  fw::AssetProvider provider(assets);
#ifdef _WIN32
  auto icon = default_window_icon();  // from the executable's own icon resource
#else
  auto icon = fw::decode_ico(icon_file(), fw::large_icon_size(kReportedLargeIconSize));
#endif
  return fw::Context{std::move(config), std::move(package), std::move(tables), provider,
                     std::move(icon)};
}

}  // namespace kelo
