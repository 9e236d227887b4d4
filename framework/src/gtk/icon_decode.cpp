// Decodes one image of an ICO file with gdk-pixbuf. Safe off the main thread: only the pixbuf
// loader is used, never GTK.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "framework/icon.hpp"

namespace fw {

std::optional<Icon> decode_ico(std::span<const std::uint8_t> ico, int size) {
  const int want = large_icon_size(size);
  auto image = pick_ico_image(ico, want);
  if (!image) return std::nullopt;

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, image->data.data(), image->data.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!decoded) {
    g_object_unref(loader);
    return std::nullopt;
  }
  GdkPixbuf* scaled =
      gdk_pixbuf_get_width(decoded) == want && gdk_pixbuf_get_height(decoded) == want
          ? GDK_PIXBUF(g_object_ref(decoded))
          : gdk_pixbuf_scale_simple(decoded, want, want, GDK_INTERP_BILINEAR);
  g_object_unref(loader);
  if (!scaled) return std::nullopt;
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
  g_object_unref(scaled);
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
    if (rgba) g_object_unref(rgba);
    return std::nullopt;
  }

  Icon icon;
  icon.width = static_cast<std::uint32_t>(want);
  icon.height = static_cast<std::uint32_t>(want);
  icon.rgba.resize(icon.width * icon.height * 4);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  const std::size_t row = icon.width * 4;
  for (std::uint32_t y = 0; y < icon.height; ++y)
    std::memcpy(icon.rgba.data() + y * row, pixels + std::size_t(y) * std::size_t(stride), row);
  g_object_unref(rgba);
  return icon;
}

}  // namespace fw
