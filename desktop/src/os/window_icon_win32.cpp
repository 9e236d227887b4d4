/*
 * Loads an icon resource and converts its colour bitmap to top-down RGBA. GDI hands the pixels out
 * as BGRA, so red and blue are swapped, and transparency comes either from the alpha bytes or,
 * when these are all zero, from the icon's mask. Small owner structs release the icon, its bitmaps
 * and the device context on every return path. The default-icon function only chooses size and
 * module, then uses the general loader.
 */
#include "window_icon_win32.hpp"

#include <cstddef>

namespace kelo::os {
namespace {

// Owns what GetIconInfo hands out.
struct IconParts {
  // Starts zeroed, so the destructor deletes nothing when GetIconInfo fails.
  ICONINFO info{};
  ~IconParts() {
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
};

// The icon is loaded without LR_SHARED, so it belongs to this code and must be destroyed.
struct IconHandle {
  HICON icon;
  ~IconHandle() {
    if (icon) DestroyIcon(icon);
  }
};

struct MemoryDc {
  // GetDIBits needs a device context, but the bitmaps are never selected into it, as that call
  // requires.
  HDC dc = CreateCompatibleDC(nullptr);
  ~MemoryDc() {
    if (dc) DeleteDC(dc);
  }
};

// A bitmap's pixels as top-down 32-bit BGRA, or empty on failure.
std::vector<std::uint8_t> read_bgra(HDC dc, HBITMAP bitmap, LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 4);
  const int lines =
      GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  // GetDIBits returns the number of rows copied; a partial read counts as failure.
  if (lines != height) return {};
  return pixels;
}

}  // namespace

std::optional<IconPixels> load_icon_pixels(HMODULE module, int resource, int width, int height) {
  IconHandle handle{static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, width, height, LR_DEFAULTCOLOR))};
  if (!handle.icon) return std::nullopt;
  IconParts parts;
  if (!GetIconInfo(handle.icon, &parts.info)) return std::nullopt;
  if (!parts.info.hbmColor) return std::nullopt;  // monochrome icons are not supported

  BITMAP bitmap{};
  if (GetObjectW(parts.info.hbmColor, sizeof bitmap, &bitmap) == 0) return std::nullopt;
  if (bitmap.bmWidth <= 0 || bitmap.bmHeight <= 0) return std::nullopt;
  MemoryDc memory;
  if (!memory.dc) return std::nullopt;
  std::vector<std::uint8_t> pixels =
      read_bgra(memory.dc, parts.info.hbmColor, bitmap.bmWidth, bitmap.bmHeight);
  if (pixels.empty()) return std::nullopt;

  // An icon without alpha keeps its transparency in the mask.
  bool has_alpha = false;
  // Starts at the first pixel's alpha byte and stops at the first non-zero one. A single such byte
  // makes the alpha channel count for the whole image.
  for (std::size_t i = 3; i < pixels.size() && !has_alpha; i += 4) has_alpha = pixels[i] != 0;
  std::vector<std::uint8_t> mask;
  // The mask is read at the colour bitmap's size and as 32-bit pixels, so one index fits both
  // buffers. If the read fails, `mask` stays empty and every pixel becomes opaque.
  if (!has_alpha && parts.info.hbmMask) {
    mask = read_bgra(memory.dc, parts.info.hbmMask, bitmap.bmWidth, bitmap.bmHeight);
  }

  IconPixels out;
  out.width = static_cast<std::uint32_t>(bitmap.bmWidth);
  out.height = static_cast<std::uint32_t>(bitmap.bmHeight);
  out.rgba.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // BGRA 10, 20, 30, 255 becomes RGBA 30, 20, 10, 255.
    out.rgba[i] = pixels[i + 2];
    out.rgba[i + 1] = pixels[i + 1];
    out.rgba[i + 2] = pixels[i];
    if (has_alpha) {
      out.rgba[i + 3] = pixels[i + 3];
    } else {
      // A set mask bit (white) is a transparent pixel.
      out.rgba[i + 3] = !mask.empty() && mask[i] != 0 ? 0 : 255;
    }
  }
  return out;
}

std::optional<IconPixels> load_default_window_icon() {
  const int reported_width = GetSystemMetrics(SM_CXICON);
  const int reported_height = GetSystemMetrics(SM_CYICON);
  // GetSystemMetrics returns 0 on failure; 32 then stands in, for each side separately.
  const int width = reported_width > 0 ? reported_width : 32;
  const int height = reported_height > 0 ? reported_height : 32;
  // A null name gives the module of the running executable, not of a DLL that may contain this
  // code.
  const HMODULE module = GetModuleHandleW(nullptr);
  if (!module) return std::nullopt;
  return load_icon_pixels(module, kDefaultIconResource, width, height);
}

}  // namespace kelo::os
