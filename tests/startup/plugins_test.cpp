/*
 * Checks how plugins are registered on the builder and then initialised with their settings. Each
 * plugin carries a name and a function that receives the config entry under that name and returns
 * an error text, empty for success. fw::initialise_plugins runs them in the order given, stops at
 * the first failure and puts the plugin's name in front of the message.
 */
#include <gtest/gtest.h>
#include <framework/builder.hpp>

namespace {

fw::Config with_plugins(const char* json) {
  fw::Config c;
  c.plugins = nlohmann::json::parse(json);
  return c;
}

TEST(Plugins, NamesAndOrderAsRegistered) {
  fw::Builder b;
  b.plugin(fw::plugins::process()).plugin(fw::plugins::UpdaterBuilder{}.build());
  ASSERT_EQ(b.plugins().size(), 2u);
  EXPECT_EQ(b.plugins()[0].name, "process");
  EXPECT_EQ(b.plugins()[1].name, "updater");
}

// A builder that was given no handler still has a callable one, which reports the command as not
// handled.
TEST(Plugins, DefaultHandlerKnowsNoCommand) {
  fw::Builder b;
  fw::InvokeRequest r;
  r.command = "list_printers";
  EXPECT_FALSE(b.handler()(r));
}

TEST(Plugins, UpdaterSettings) {
  struct Case {
    const char* settings;
    bool ok;
  };
  const Case cases[] = {
      {R"({"updater":{"endpoints":[],"pubkey":""}})", true},
      {R"({})", true},  // no settings at all
      {R"({"updater":{"endpoints":["https://example.invalid/u"],"pubkey":"k"}})", true},
      {R"({"updater":[]})", false},
      {R"({"updater":{"endpoints":"x"}})", false},
      {R"({"updater":{"endpoints":[1]}})", false},
      {R"({"updater":{"pubkey":false}})", false},
  };
  // One plugin list serves all the rows, so initialising must work repeatedly on the same plugins.
  // None of the rows has settings for process, which must be content without them.
  std::vector<fw::Plugin> plugins = {fw::plugins::process(), fw::plugins::UpdaterBuilder{}.build()};
  for (const auto& c : cases) {
    auto err = fw::initialise_plugins(plugins, with_plugins(c.settings));
    EXPECT_EQ(!err, c.ok) << c.settings;
    if (err) {
      EXPECT_EQ(err->kind, fw::BuildError::Kind::plugin);
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(err->message.rfind("updater: ", 0), 0u) << err->message;
    }
  }
}

TEST(Plugins, InitialisedInOrderAndStopAtFirstFailure) {
  std::vector<std::string> seen;
  auto plugin = [&](std::string name, std::string err) {
    // The name and error are copied because the factory's parameters are gone when the function
    // runs; seen is shared by reference to record the calls.
    return fw::Plugin{name, [&seen, name, err](const nlohmann::json& s) {
                        // A plugin without an entry in the config gets null and is recorded by its
                        // bare name.
                        seen.push_back(name + (s.is_null() ? "" : "=" + s.dump()));
                        return err;
                      }};
  };
  std::vector<fw::Plugin> plugins = {plugin("a", ""), plugin("b", "broken"), plugin("c", "")};
  auto err = fw::initialise_plugins(plugins, with_plugins(R"({"b":{"x":1}})"));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "b: broken");
  // a ran without settings, b ran with its own and failed, and c was never reached.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", R"(b={"x":1})"}));
}

TEST(Plugins, SameNameTwiceIsAnError) {
  std::vector<fw::Plugin> plugins = {fw::plugins::process(), fw::plugins::process()};
  auto err = fw::initialise_plugins(plugins, fw::Config{});
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "process: registered twice");
}

TEST(Plugins, BuildErrorDebugText) {
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((fw::BuildError{fw::BuildError::Kind::runtime, "cannot open display"}).debug(),
            "Runtime(\"cannot open display\")");
  EXPECT_EQ((fw::BuildError{fw::BuildError::Kind::plugin, "a \"b\"\n"}).debug(),
            "PluginInitialization(\"a \\\"b\\\"\\n\")");
}

}  // namespace
