// The default window icon read back from icon resources of this test program.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "window_icon_win32.hpp"

namespace {

using kelo::os::IconPixels;
using Rgba = std::array<std::uint8_t, 4>;

// Rows run top to bottom without padding, four bytes a pixel: (31, 15) in an icon 32 wide starts
// at byte (15 * 32 + 31) * 4 = 2044. The coordinates are not checked here, so the caller checks
// the size of the buffer first.
Rgba pixel(const IconPixels& icon, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * icon.width + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

struct Probe {
  std::uint32_t x, y;
  Rgba rgba;
};

struct IconCase {
  std::string name;
  int resource;
  int size;
  // When false, no icon may come back and the probes are not looked at.
  bool loads;
  std::vector<Probe> probes;
};

// GoogleTest finds this through the argument's namespace and shows the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const IconCase& c, std::ostream* os) {
  *os << c.name;
}

class IconPixelsTest : public testing::TestWithParam<IconCase> {};

TEST_P(IconPixelsTest, ReadsResource) {
  const IconCase& c = GetParam();
  const auto icon =
      kelo::os::load_icon_pixels(GetModuleHandleW(nullptr), c.resource, c.size, c.size);
  // A mismatch ends the test here, so the return below is reached only by rows that expect no
  // icon.
  ASSERT_EQ(icon.has_value(), c.loads);
  if (!icon) return;
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(c.size));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(c.size));
  // Must stop the test on failure, because pixel() indexes the buffer by this size.
  ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(c.size) * c.size * 4);
  for (const Probe& p : c.probes) {
    EXPECT_EQ(pixel(*icon, p.x, p.y), p.rgba) << "at " << p.x << "," << p.y;
  }
}

constexpr Rgba red{255, 0, 0, 255};
// Blue stays 255 at alpha 128: the colour must not come back multiplied by alpha, which would give
// 128.
constexpr Rgba half_blue{0, 0, 255, 128};
constexpr Rgba green{0, 255, 0, 255};
// The colour under a fully transparent pixel is compared too, so it has to survive the mask.
constexpr Rgba clear{0, 255, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Icons, IconPixelsTest,
    testing::Values(
        // Rows top to bottom, red and blue not swapped, alpha kept.
        IconCase{"png_32",
                 101,
                 32,
                 true,
                 {{0, 0, red}, {31, 15, red}, {0, 16, half_blue}, {31, 31, half_blue}}},
        IconCase{"bmp_16", 101, 16, true, {{0, 0, green}, {15, 15, green}}},
        // Without alpha the mask says what is transparent.
        IconCase{"no_alpha_uses_mask",
                 102,
                 32,
                 true,
                 {{0, 0, clear}, {15, 31, clear}, {16, 0, green}, {31, 31, green}}},
        IconCase{"monochrome", 103, 32, false, {}}, IconCase{"missing", 999, 32, false, {}}),
    [](const auto& row) { return row.param.name; });

TEST(DefaultWindowIcon, TakesResource32512AtTheLargeIconSize) {
  const int reported = GetSystemMetrics(SM_CXICON);
  // GetSystemMetrics returns 0 when it fails; the expected size is then 32.
  const auto size = static_cast<std::uint32_t>(reported > 0 ? reported : 32);
  const auto icon = kelo::os::load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, size);
  EXPECT_EQ(icon->height, size);
  EXPECT_EQ(icon->rgba.size(), static_cast<std::size_t>(size) * size * 4);
}

// The monochrome row above must fail for want of a colour bitmap, not because it did not load.
TEST(IconFixtures, MonochromeIconLoadsWithoutColourBitmap) {
  // Loaded without LR_SHARED, so the test owns the icon and destroys it at the end.
  const auto icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(103), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ(info.hbmColor, nullptr);
  // GetIconInfo hands out new bitmaps that the caller must delete. The colour one is deleted even
  // when the expectation above has failed.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

}  // namespace
