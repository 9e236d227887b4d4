/*
 * Compares the built permission tables and the compiled command catalogues with a hand-written
 * list of modules. The list feeds each comparison: helpers split its command strings, derive
 * identifiers and permission names, and the tests check them against build_tables and
 * generated::catalogues. The tables must contain the granted commands and leave out the others,
 * while the catalogues must describe both groups. Fixed totals at the end of the tests notice a
 * change made to the list and the data together.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/acl.hpp"
#include "generated.hpp"

namespace {

struct Module {
  const char* key;
  const char* granted;      // commands of the default set, in its order
  const char* not_granted;  // the module's other commands
};

// The catalogues as they must be, written out independently of the data files.
const std::vector<Module>& modules() {
  // The order matters: the catalogue test pairs entry i with catalogue i + 1 and compares the
  // granted commands in sequence. Adjacent literals are joined without a separator, so each
  // continued line needs its trailing space, or two commands would merge into one word.
  static const std::vector<Module> list = {
      {"core:app",
       "version name framework_version identifier bundle_type register_listener remove_listener "
       "supports_multiple_windows",
       "app_hide app_show default_window_icon exit fetch_data_store_identifiers remove_data_store "
       "set_app_theme set_dock_visibility"},
      {"core:event", "listen unlisten emit emit_to", ""},
      {"core:image", "new from_bytes from_path rgba size", ""},
      {"core:menu",
       "new append prepend insert remove remove_at items get popup create_default "
       "set_as_app_menu set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
       "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked set_icon",
       ""},
      {"core:path", "resolve_directory resolve normalize join dirname extname basename is_absolute",
       ""},
      {"core:resources", "close", ""},
      {"core:tray",
       "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
       "set_temp_dir_path set_icon_as_template set_icon_with_as_template "
       "set_show_menu_on_left_click",
       ""},
      {"core:webview", "get_all_webviews webview_position webview_size internal_toggle_devtools",
       "clear_all_browsing_data create_webview create_webview_window print reparent "
       "set_webview_auto_resize set_webview_background_color set_webview_focus "
       "set_webview_position set_webview_size set_webview_zoom webview_close webview_hide "
       "webview_show"},
      {"core:window",
       "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
       "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
       "is_maximizable is_minimizable is_closable is_visible is_enabled title current_monitor "
       "primary_monitor monitor_from_point available_monitors cursor_position theme "
       "is_always_on_top activity_name scene_identifier internal_toggle_maximize",
       "center close create destroy hide maximize minimize request_user_attention "
       "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
       "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
       "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus "
       "set_focusable set_fullscreen set_fullscreen_on_monitor set_icon set_ignore_cursor_events "
       "set_max_size set_maximizable set_min_size set_minimizable set_overlay_icon set_position "
       "set_progress_bar set_resizable set_shadow set_simple_fullscreen set_size "
       "set_size_constraints set_skip_taskbar set_theme set_title set_title_bar_style "
       "set_visible_on_all_workspaces show start_dragging start_resize_dragging toggle_maximize "
       "unmaximize unminimize"},
      {"process", "exit restart", ""},
      {"updater", "check download install download_and_install", ""},
  };
  return list;
}

// Splits at any run of whitespace. An empty string gives an empty vector, which is how modules
// without further commands drop out of the loops.
std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Removes a leading "core:", so "core:app" gives "app" while "process" stays as it is. Searching
// backwards from position 0 can match only at the very start.
std::string word_of(const std::string& key) {
  return key.rfind("core:", 0) == 0 ? key.substr(5) : key;
}

// Turns a command into the spelling used in permission names: "emit_to" becomes "emit-to". The
// copy taken by value leaves the caller's string unchanged.
std::string hyphenated(std::string s) {
  for (char& c : s) c = c == '_' ? '-' : c;
  return s;
}

// Builds full identifiers such as "plugin:event|emit_to". The modules list 98 default commands;
// leaving out the exit command of "process" gives the 97 that the tables must hold.
std::set<std::string> expected_granted() {
  std::set<std::string> out;
  for (const Module& m : modules()) {
    for (const auto& c : words(m.granted)) {
      if (std::string(m.key) == "process" && c == "exit") continue;  // restart alone
      out.insert("plugin:" + word_of(m.key) + "|" + c);
    }
  }
  return out;
}

TEST(BuiltTables, HoldExactlyTheGrantedIdentifiers) {
  const fw::acl::Tables tables = fw::acl::build_tables();
  std::set<std::string> actual;
  // Only the keys are collected here; the contents of the entries are the subject of the next
  // test.
  for (const auto& [identifier, entries] : tables.allowed) actual.insert(identifier);
  EXPECT_EQ(actual, expected_granted());
  // The set comparison alone would still pass if a command vanished from both the list and the
  // tables. The fixed number catches that.
  EXPECT_EQ(actual.size(), 97u);
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_FALSE(tables.app_command_lookup);
}

TEST(BuiltTables, EveryEntryIsLocalToTheMainWindowWithoutScope) {
  const fw::acl::Tables tables = fw::acl::build_tables();
  for (const auto& [identifier, entries] : tables.allowed) {
    // Must be an ASSERT: calling front on an empty vector is undefined, so the test has to stop
    // first. The same holds for the windows list below.
    ASSERT_EQ(entries.size(), 1u) << identifier;
    const fw::acl::Entry& e = entries.front();
    EXPECT_TRUE(e.local) << identifier;
    EXPECT_FALSE(e.remote_url.has_value()) << identifier;
    ASSERT_EQ(e.windows.size(), 1u) << identifier;
    EXPECT_EQ(e.windows.front().text(), "main") << identifier;
    EXPECT_TRUE(e.webviews.empty()) << identifier;
    EXPECT_FALSE(e.scope.has_value()) << identifier;
  }
}

// Probes each command that must not be granted by its full identifier, so a failure names the one
// that slipped in.
TEST(BuiltTables, LeaveEveryOtherCommandOut) {
  const fw::acl::Tables tables = fw::acl::build_tables();
  std::size_t absent = 0;
  for (const Module& m : modules()) {
    auto others = words(m.not_granted);
    // The exit command of "process" belongs to the module's default set but is not granted, so it
    // has to be added here. Overwriting the vector loses nothing, since that module's not_granted
    // is empty.
    if (std::string(m.key) == "process") others = {"exit"};
    for (const auto& c : others) {
      const std::string identifier = "plugin:" + word_of(m.key) + "|" + c;
      EXPECT_EQ(tables.allowed.count(identifier), 0u) << identifier;
      ++absent;
    }
  }
  // 8 commands of app, 14 of webview and 51 of window make 73, and exit of "process" makes 74. The
  // count also proves that the loop really checked something.
  EXPECT_EQ(absent, 74u);
}

TEST(CompiledCatalogues, FollowTheModulesInOrderWithTwoPermissionsPerCommand) {
  const auto catalogues = fw::acl::generated::catalogues();
  // One catalogue for "core" itself plus one for each of the 11 modules. This must be an ASSERT
  // because the indexing below relies on it.
  ASSERT_EQ(catalogues.size(), 12u);
  EXPECT_EQ(catalogues[0].key, "core");
  EXPECT_TRUE(catalogues[0].permissions.empty());
  const std::vector<std::string_view> core_default(catalogues[0].default_set.begin(),
                                                   catalogues[0].default_set.end());
  // The "core" catalogue has no permissions of its own and only refers to the default sets of its
  // modules. Their order here differs from the order of the catalogues, so it is spelled out
  // separately.
  EXPECT_EQ(core_default, (std::vector<std::string_view>{
                              "core:path:default", "core:event:default", "core:window:default",
                              "core:webview:default", "core:app:default", "core:image:default",
                              "core:resources:default", "core:menu:default", "core:tray:default"}));

  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (std::size_t i = 0; i < modules().size(); ++i) {
    const Module& m = modules()[i];
    // Skips the "core" catalogue at index 0.
    const auto& catalogue = catalogues[i + 1];
    EXPECT_EQ(catalogue.key, m.key);

    std::vector<std::string> expected_default;
    for (const auto& c : words(m.granted)) expected_default.push_back("allow-" + hyphenated(c));
    // Compared as vectors, so the order of the default set counts as well as its content.
    EXPECT_EQ(std::vector<std::string>(catalogue.default_set.begin(), catalogue.default_set.end()),
              expected_default)
        << m.key;

    std::set<std::string> expected_permissions;
    auto all = words(m.granted);
    for (const auto& c : words(m.not_granted)) all.push_back(c);
    for (const auto& c : all) {
      // Identifier, command and effect are folded into one string, for example "allow-emit-to
      // emit_to allow". A permission that pairs a correct name with the wrong command or effect
      // therefore shows up as a difference.
      expected_permissions.insert("allow-" + hyphenated(c) + " " + c + " allow");
      expected_permissions.insert("deny-" + hyphenated(c) + " " + c + " deny");
    }
    std::set<std::string> actual;
    for (const auto& p : catalogue.permissions) {
      actual.insert(std::string(p.identifier) + " " + std::string(p.command) +
                    (p.allow ? " allow" : " deny"));
    }
    EXPECT_EQ(actual, expected_permissions) << m.key;
    // A set swallows duplicates, so the number of permissions is checked on its own: one allow and
    // one deny for each command.
    EXPECT_EQ(catalogue.permissions.size(), 2 * all.size()) << m.key;
    commands += all.size();
    permissions += catalogue.permissions.size();
  }
  // 98 default commands and 73 others make 171, and two permissions for each make 342.
  EXPECT_EQ(commands, 171u);
  EXPECT_EQ(permissions, 342u);
}

}  // namespace
