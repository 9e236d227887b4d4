// Decodes one image of an ICO file to RGBA. PNG images are read from memory with libpng and
// scaled with gdk-pixbuf when their size differs: neither touches the disk (gdk-pixbuf's own
// loaders would read their module and MIME caches), and neither needs GTK, so this runs on the
// start-up thread.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <cstring>

#include "framework/icon.hpp"

namespace fw {
namespace {

constexpr std::uint32_t kLargestImage = 1024;  // an ICO image is at most 256; allow margin

std::optional<Icon> read_png(std::span<const std::uint8_t> data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kLargestImage ||
      image.height > kLargestImage) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Icon icon;
  icon.width = image.width;
  icon.height = image.height;
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

std::optional<Icon> scale(const Icon& from, int size) {
  GdkPixbuf* src =
      gdk_pixbuf_new_from_data(from.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(from.width),
                               int(from.height), int(from.width * 4), nullptr, nullptr);
  if (!src) return std::nullopt;
  GdkPixbuf* dst = gdk_pixbuf_scale_simple(src, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(src);
  if (!dst) return std::nullopt;
  Icon icon;
  icon.width = icon.height = std::uint32_t(size);
  icon.rgba.resize(std::size_t(size) * std::size_t(size) * 4);
  const std::size_t row = std::size_t(size) * 4;
  const std::size_t stride = std::size_t(gdk_pixbuf_get_rowstride(dst));
  const guchar* pixels = gdk_pixbuf_read_pixels(dst);
  for (std::size_t y = 0; y < std::size_t(size); ++y)
    std::memcpy(icon.rgba.data() + y * row, pixels + y * stride, row);
  g_object_unref(dst);
  return icon;
}

}  // namespace

std::optional<Icon> decode_ico(std::span<const std::uint8_t> ico, int size) {
  const int want = large_icon_size(size);
  auto image = pick_ico_image(ico, want);
  if (!image) return std::nullopt;
  auto icon = read_png(image->data);  // images stored as BMP are not read: no icon then
  if (!icon) return std::nullopt;
  if (icon->width == std::uint32_t(want) && icon->height == std::uint32_t(want)) return icon;
  return scale(*icon, want);
}

}  // namespace fw
