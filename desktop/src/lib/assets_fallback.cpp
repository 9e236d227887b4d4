// Stand-in for the embedded asset table while it is not part of the build: every request gets
// one small page.
#include <framework/assets.hpp>

namespace fw {
struct AssetTable {};
}  // namespace fw

namespace generated {
extern const fw::AssetTable kelo_vivid_assets;
const fw::AssetTable kelo_vivid_assets{};
}  // namespace generated

namespace fw {

AssetResponse serve_asset(const AssetProvider&, std::string_view, std::string_view,
                          std::string_view origin) {
  static const std::string_view page =
      "<!DOCTYPE html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
      "<title>kelo</title></head><body style=\"background:#0f766e;color:#fff\">"
      "<h1 id=\"app\">کلو</h1></body></html>";
  AssetResponse r;
  r.content_type = "text/html";
  r.allow_origin = std::string(origin);
  r.body.assign(page.begin(), page.end());
  return r;
}

}  // namespace fw
