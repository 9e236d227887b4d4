/*
 * Serves pages from the generated::web_dist table and checks the start page's language, direction
 * and title, then the type and bytes of the listed files.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/assets.hpp"
#include "test_assets_webdist.hpp"
#include "test_util.hpp"

namespace {

using kelo_test::text;

// path must start with "/", as it is appended straight to the origin. The provider is gone when
// this returns, so the response must own its body.
fw::AssetResponse serve(const std::string& path) {
  const fw::AssetProvider assets(generated::web_dist);
  return fw::serve_asset(assets, "kelo://localhost" + path, "kelo://localhost", "kelo://localhost");
}

TEST(WebDist, StartPageIsThePersianRtlPage) {
  const auto r = serve("/");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html");
  const std::string page = text(r.body);
  EXPECT_NE(page.find("lang=\"fa\""), std::string::npos);
  EXPECT_NE(page.find("dir=\"rtl\""), std::string::npos);
  // U+200C joins "تاکسی" and "تلفنی" without a space.
  EXPECT_NE(page.find("<title>کلو آژانس و تاکسی\u200cتلفنی</title>"), std::string::npos);
}

TEST(WebDist, ServesEveryStandInFile) {
  struct Case {
    std::string path, type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},           {"/404.html", "text/html"},
      {"/404/index.html", "text/html"},       {"/brand/kelo.svg", "image/svg+xml"},
      {"/manifest.webmanifest", "text/html"},
  };
  const fw::AssetProvider assets(generated::web_dist);
  for (const Case& c : cases) {
    const auto r = serve(c.path);
    EXPECT_EQ(r.content_type, c.type) << c.path;
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(assets.get(c.path).has_value()) << c.path;
    // Equality also shows that serving replaced no bytes in these pages.
    EXPECT_EQ(r.body, *assets.get(c.path)) << c.path;
  }
  EXPECT_EQ(serve("/404.html").body, serve("/404/index.html").body);
}

}  // namespace
