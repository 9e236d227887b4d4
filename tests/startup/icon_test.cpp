#include <gtest/gtest.h>
#include <framework/icon.hpp>

#include <cstdint>
#include <vector>

#include "context.hpp"

namespace {

// An ICO file whose images are `sizes` (0 stands for 256), each image's bytes one byte: its
// index.
std::vector<std::uint8_t> ico(const std::vector<int>& sizes) {
  std::vector<std::uint8_t> f = {0, 0, 1, 0, std::uint8_t(sizes.size()), 0};
  std::uint32_t offset = std::uint32_t(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i, ++offset) {
    std::uint8_t s = std::uint8_t(sizes[i] % 256);
    const std::uint8_t e[16] = {
        s, s, 0, 0, 1, 0, 32, 0, 1, 0, 0, 0, std::uint8_t(offset), std::uint8_t(offset >> 8), 0, 0};
    f.insert(f.end(), e, e + 16);
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) f.push_back(std::uint8_t(i));
  return f;
}

TEST(Icon, LargeIconSizeOfZeroOrLessIs32) {
  EXPECT_EQ(fw::large_icon_size(0), 32);
  EXPECT_EQ(fw::large_icon_size(-5), 32);
  EXPECT_EQ(fw::large_icon_size(48), 48);
}

TEST(Icon, PicksExactThenSmallestLargerThenLargest) {
  struct Case {
    std::vector<int> sizes;
    int want;
    int index;  // which image is chosen
    std::uint32_t width;
  };
  const Case cases[] = {
      {{16, 24, 32, 48, 64, 256}, 32, 2, 32},
      {{256, 64, 48}, 32, 2, 48},  // smallest larger, whatever the order
      {{16, 24}, 32, 1, 24},       // none larger: the largest
      {{16, 24, 32, 48, 64, 256}, 0, 2, 32},
      {{16, 24, 32, 48, 64, 256}, 100, 5, 256},
      {{32, 32}, 32, 0, 32},  // the first of equals
  };
  for (const auto& c : cases) {
    auto f = ico(c.sizes);
    auto img = fw::pick_ico_image(f, c.want);
    ASSERT_TRUE(img) << c.want;
    EXPECT_EQ(img->width, c.width) << c.want;
    ASSERT_EQ(img->data.size(), 1u);
    EXPECT_EQ(img->data[0], c.index) << c.want;
  }
}

TEST(Icon, MalformedFilesGiveNoImage) {
  auto good = ico({16, 32});
  auto truncated_dir = std::vector<std::uint8_t>(good.begin(), good.begin() + 20);
  auto bad_type = good;
  bad_type[2] = 2;  // a cursor file
  auto past_end = good;
  past_end[6 + 12] = 0xff;  // first image's offset beyond the file
  auto empty_dir = ico({});
  auto no_bytes = good;
  no_bytes[6 + 8] = 0;  // first image has length 0
  const std::vector<std::uint8_t> cases[] = {{},       {0, 0, 1}, truncated_dir, bad_type,
                                             past_end, empty_dir, no_bytes};
  for (const auto& f : cases) {
    EXPECT_FALSE(fw::pick_ico_image(f, 32)) << f.size();
    EXPECT_FALSE(fw::decode_ico(f, 32)) << f.size();
  }
}

TEST(Icon, UndecodableImageGivesNoIcon) {
  auto f = ico({32});  // its one image byte is no PNG
  EXPECT_TRUE(fw::pick_ico_image(f, 32));
  EXPECT_FALSE(fw::decode_ico(f, 32));
}

TEST(Icon, ShellIconDecodesToRgbaAtTheLargeIconSize) {
  for (int size : {32, 0, 48, 40}) {  // 40: the 48 image scaled down
    auto icon = fw::decode_ico(kelo::icon_file(), size);
    ASSERT_TRUE(icon) << size;
    const std::uint32_t want = std::uint32_t(fw::large_icon_size(size));
    EXPECT_EQ(icon->width, want);
    EXPECT_EQ(icon->height, want);
    ASSERT_EQ(icon->rgba.size(), std::size_t(want) * want * 4);
    // Corners are transparent (rounded mark); the mark's amber shows near the left edge.
    EXPECT_EQ(icon->rgba[3], 0);
    const std::size_t px = (std::size_t(want / 2) * want + want / 8) * 4;
    EXPECT_EQ(icon->rgba[px + 3], 255);
    EXPECT_GT(icon->rgba[px + 0], 200);  // red
    EXPECT_GT(icon->rgba[px + 1], 150);  // green
    EXPECT_LT(icon->rgba[px + 2], 60);   // blue
  }
}

}  // namespace
