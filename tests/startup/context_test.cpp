/*
 * Checks the context the application starts from: config, package information, assets, window icon
 * and permission tables, built by kelo::build_context from the generated asset table. The last
 * test sends the same build through kelo::create_context and checks that the result survives the
 * move to the calling thread.
 */
#include <gtest/gtest.h>

#include "context.hpp"
#include "run.hpp"

namespace generated {
// A const at namespace scope is local to its file unless declared extern.
extern const fw::AssetTable kelo_vivid_assets;
}

namespace {

TEST(Context, HoldsEverythingTheApplicationNeeds) {
  fw::Context c = kelo::build_context(generated::kelo_vivid_assets);
  EXPECT_EQ(c.config.product_name, "KeloVivid");
  EXPECT_EQ(c.package.version, (fw::Version{1, 0, 0, "", ""}));
  // Compares addresses: the context refers to the generated table itself, not to a copy.
  EXPECT_EQ(&c.assets.table(), &generated::kelo_vivid_assets);
  ASSERT_TRUE(c.default_window_icon);
  EXPECT_EQ(c.default_window_icon->width, 32u);
  EXPECT_EQ(c.default_window_icon->height, 32u);
}

TEST(Context, HoldsTheCompiledInPermissionTables) {
  fw::Context c = kelo::build_context(generated::kelo_vivid_assets);
  const fw::acl::AppOrigin origin{"kelo", "localhost", ""};
  const fw::acl::CallSite main_page{"main", "main", "kelo://localhost/index.html"};
  const fw::acl::CallSite other_window{"other", "other", "kelo://localhost/index.html"};
  // Restart from the main window is the one combination that yields false. Changing just the
  // command to exit, or just the window to other, yields true.
  EXPECT_FALSE(fw::acl::check(c.tables, "plugin:process|restart", main_page, origin));
  EXPECT_TRUE(fw::acl::check(c.tables, "plugin:process|exit", main_page, origin));
  EXPECT_TRUE(fw::acl::check(c.tables, "plugin:process|restart", other_window, origin));
}

TEST(Context, MovesOutOfTheStartupThreadIntact) {
  fw::Context c =
      kelo::create_context([] { return kelo::build_context(generated::kelo_vivid_assets); });
  ASSERT_EQ(c.config.windows.size(), 1u);
  EXPECT_EQ(c.config.windows[0].label, "main");
  ASSERT_TRUE(c.default_window_icon);
  // Four bytes for each pixel, 32 * 32 * 4 = 4096, all still there after the move.
  EXPECT_EQ(c.default_window_icon->rgba.size(), 32u * 32u * 4u);
}

}  // namespace
