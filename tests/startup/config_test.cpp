/*
 * Checks the application's built-in configuration and the parser for configuration documents. The
 * CompiledConfig tests call kelo::build_config and pin the values that the packaging, the plugins
 * and the main window start from, so a deliberate change to one of them has to be repeated here.
 * The ParseConfig tests feed JSON text to fw::parse_config, which answers with either a config or
 * an error message, and cover both the refusals and the defaults for fields left out.
 */
#include <gtest/gtest.h>
#include <framework/config.hpp>

#include "config.hpp"

namespace {

TEST(CompiledConfig, IdentityAndPackage) {
  fw::Config c = kelo::build_config();
  EXPECT_EQ(c.product_name, "KeloVivid");
  EXPECT_EQ(c.binary_name, "kelo-vivid");
  EXPECT_EQ(c.version, "1.0.0");
  // The identifier is pinned by its shape, 17 characters with a dot among them, and not by its
  // text.
  EXPECT_EQ(c.identifier.size(), 17u);
  EXPECT_NE(c.identifier.find('.'), std::string::npos);
  EXPECT_FALSE(c.csp);
  EXPECT_EQ(c.build.web_dist, "../web-dist");
  EXPECT_FALSE(c.build.dev_url);
  const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png",
                                          "icons/128x128@2x.png", "icons/icon.ico"};
  EXPECT_EQ(c.packaging_icons, icons);
  // Compared as parsed JSON, so spacing and key order in the text do not matter.
  EXPECT_EQ(c.plugins, nlohmann::json::parse(R"({"updater":{"endpoints":[],"pubkey":""}})"));

  // The package information is derived from the config built above, so the two are checked
  // together.
  fw::PackageInfo p = kelo::build_package_info(c);
  EXPECT_EQ(p.name, "KeloVivid");
  EXPECT_EQ(p.version, (fw::Version{1, 0, 0, "", ""}));
  EXPECT_EQ(p.authors, "");
  EXPECT_EQ(p.description, "Kelo desktop shell");
  EXPECT_EQ(p.crate_name, "kelo-desktop");
}

TEST(CompiledConfig, TheOneMainWindow) {
  fw::Config c = kelo::build_config();
  // Stops the test on an empty list, which would make the index below invalid.
  ASSERT_EQ(c.windows.size(), 1u);
  const fw::WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  // Byte for byte, with the zero-width non-joiner (E2 80 8C) between the two words.
  EXPECT_EQ(w.title,
            "\xda\xa9\xd9\x84\xd9\x88 \xd8\xa2\xda\x98\xd8\xa7\xd9\x86\xd8\xb3 \xd9\x88 "
            "\xd8\xaa\xd8\xa7\xda\xa9\xd8\xb3\xdb\x8c\xe2\x80\x8c\xd8\xaa\xd9\x84\xd9\x81\xd9"
            "\x86\xdb\x8c");
  // The size has to stay at or above the minimum: 1366 against 1024 and 820 against 640. The
  // parser refuses a document that breaks this rule, as the "minimum above size" row shows.
  EXPECT_EQ(w.width, 1366);
  EXPECT_EQ(w.height, 820);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 640);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.max_height);
  EXPECT_FALSE(w.x);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.maximized);
  // Platform defaults that the window keeps.
  EXPECT_TRUE(w.create && w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.focus && w.visible && w.decorations && w.drag_drop);
  EXPECT_FALSE(w.fullscreen || w.transparent || w.always_on_top || w.always_on_bottom);
  EXPECT_FALSE(w.skip_taskbar || w.incognito || w.zoom_hotkeys || w.use_https_scheme);
  EXPECT_FALSE(w.user_agent);
}

TEST(ParseConfig, RejectsBadDocuments) {
  // A fragment without outer braces that the rows below complete. The last test uses the same
  // identity in a document that parses, so a refusal of a row built on it comes from what the row
  // adds or leaves out.
  const std::string identity =
      R"("identity":{"productName":"P","binaryName":"p","version":"1.0.0","identifier":"a.b"})";
  struct Case {
    const char* what;
    std::string doc;
  };
  // In "minimum above size" the width alone offends: 20 is above 10, while the minimum height of 5
  // fits under 10.
  const Case cases[] = {
      {"not JSON", "{"},
      {"no identity", R"({"windows":[]})"},
      {"identity field of wrong type",
       R"({"identity":{"productName":1,"binaryName":"p","version":"1","identifier":"a"},"windows":[]})"},
      {"no window list", "{" + identity + "}"},
      {"window without label", "{" + identity + R"(,"windows":[{"title":"t"}]})"},
      {"empty label", "{" + identity + R"(,"windows":[{"label":""}]})"},
      {"size of wrong type", "{" + identity + R"(,"windows":[{"label":"m","width":"wide"}]})"},
      {"zero size", "{" + identity + R"(,"windows":[{"label":"m","width":0}]})"},
      {"minimum above size",
       "{" + identity +
           R"(,"windows":[{"label":"m","width":10,"height":10,"minWidth":20,"minHeight":5}]})"},
      {"duplicate labels", "{" + identity + R"(,"windows":[{"label":"m"},{"label":"m"}]})"},
      {"plugins not an object", "{" + identity + R"(,"windows":[],"plugins":[]})"},
  };
  for (const auto& c : cases) {
    fw::ConfigResult r = fw::parse_config(c.doc);
    // A refusal must do both: leave the config empty and say why. These are EXPECT checks, so one
    // bad row does not hide the rest.
    EXPECT_FALSE(r.config) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
  }
}

TEST(ParseConfig, UnsetWindowFieldsKeepDefaults) {
  fw::ConfigResult r = fw::parse_config(
      R"({"identity":{"productName":"P","binaryName":"p","version":"1.0.0","identifier":"a.b"},
          "windows":[{"label":"w","resizable":false,"x":null}]})");
  ASSERT_TRUE(r.config) << r.error;
  const fw::WindowConfig& w = r.config->windows.at(0);
  EXPECT_FALSE(w.resizable);
  // An explicit null counts the same as leaving the field out.
  EXPECT_FALSE(w.x);
  EXPECT_EQ(w.width, 800);
  EXPECT_TRUE(w.decorations);
  // The document has no plugins key, yet the result is an object and not null.
  EXPECT_TRUE(r.config->plugins.is_object());
}

}  // namespace
