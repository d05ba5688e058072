/*
 * Checks the window permission set against an independent, hand-written list: which commands are
 * granted, to which window and context, and which stay out. It also checks the shape of the
 * manifests the grant comes from.
 */
#include "tarnwick/desktop/window_permission_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tarnwick::desktop {
namespace {

// Builds keys of the form plugin:<plugin>|<command>, e.g. plugin:event|emit.
std::set<std::string> keys(const std::string& plugin, std::initializer_list<const char*> commands) {
  std::set<std::string> out;
  for (const char* command : commands) out.insert("plugin:" + plugin + "|" + command);
  return out;
}

// The grant as users of the window see it, written out independently of the manifests.
std::set<std::string> expected_keys() {
  // The parts hold 8, 4, 5, 22, 8, 1, 12, 4, 31 and 1 commands, which sum to the 96 the grant test
  // expects. The plugin prefix keeps every key distinct, so the set loses none.
  std::set<std::string> all;
  for (auto part : {
           keys("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                        "supports_multiple_windows", "version", "shell_version"}),
           keys("event", {"emit", "emit_to", "listen", "unlisten"}),
           keys("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
           keys("menu", {"append",
                         "create_default",
                         "get",
                         "insert",
                         "is_checked",
                         "is_enabled",
                         "items",
                         "new",
                         "popup",
                         "prepend",
                         "remove",
                         "remove_at",
                         "set_accelerator",
                         "set_as_app_menu",
                         "set_as_help_menu_for_nsapp",
                         "set_as_window_menu",
                         "set_as_windows_menu_for_nsapp",
                         "set_checked",
                         "set_enabled",
                         "set_icon",
                         "set_text",
                         "text"}),
           keys("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                         "resolve", "resolve_directory"}),
           keys("resources", {"close"}),
           keys("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
           keys("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                            "webview_size"}),
           keys("window", {"activity_name",
                           "available_monitors",
                           "current_monitor",
                           "cursor_position",
                           "get_all_windows",
                           "inner_position",
                           "inner_size",
                           "internal_toggle_maximize",
                           "is_always_on_top",
                           "is_closable",
                           "is_decorated",
                           "is_enabled",
                           "is_focused",
                           "is_fullscreen",
                           "is_maximizable",
                           "is_maximized",
                           "is_minimizable",
                           "is_minimized",
                           "is_resizable",
                           "is_visible",
                           "monitor_from_point",
                           "outer_position",
                           "outer_size",
                           "primary_monitor",
                           "scale_factor",
                           "scene_identifier",
                           "theme",
                           "title",
                           "hide",
                           "set_focus",
                           "show"}),
           keys("shell", {"open"}),
       }) {
    all.insert(part.begin(), part.end());
  }
  return all;
}

TEST(WindowPermissionSet, GrantsExactlyTheNinetySixCommandsToMainLocally) {
  const shell::WindowPermissionSet set = window_permission_set();
  std::set<std::string> granted;
  for (const auto& [key, grants] : set.allowed_commands) {
    granted.insert(key);
    // Each command has exactly one grant, local to the main window.
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].context, shell::ExecutionContext::local) << key;
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"}) << key;
  }
  EXPECT_EQ(granted.size(), 96u);
  EXPECT_EQ(granted, expected_keys());
  EXPECT_TRUE(set.denied_commands.empty());
}

TEST(WindowPermissionSet, LeavesOutClosingResizingAndRunningPrograms) {
  const shell::WindowPermissionSet set = window_permission_set();
  // Commands that close, resize or create windows, run or control programs, create webviews or
  // hide the app, plus a command name with no plugin prefix; none may be granted.
  for (const char* key : {"plugin:window|close", "plugin:window|set_size", "plugin:window|create",
                          "plugin:shell|execute", "plugin:shell|spawn", "plugin:shell|kill",
                          "plugin:shell|stdin_write", "plugin:webview|create_webview",
                          "plugin:app|app_hide", "go_online"}) {
    EXPECT_FALSE(set.allowed_commands.contains(key)) << key;
  }
}

TEST(WindowPermissionSet, CarriesTheElevenManifests) {
  const shell::WindowPermissionSet set = window_permission_set();
  std::vector<std::string> names;
  std::size_t commands = 0;
  for (const auto& [name, manifest] : set.manifests) {
    names.push_back(name);
    // Checked first so that reading permissions[i + 1] below stays in range.
    ASSERT_EQ(manifest.permissions.size() % 2, 0u) << name;
    commands += manifest.permissions.size() / 2;
    // Every command has its allow permission followed by its deny permission.
    for (std::size_t i = 0; i < manifest.permissions.size(); i += 2) {
      const std::string& allow = manifest.permissions[i];
      ASSERT_TRUE(allow.starts_with("allow-")) << allow;
      // substr(6) drops the six characters of allow-, so allow-set-focus must be followed by
      // deny-set-focus.
      EXPECT_EQ(manifest.permissions[i + 1], "deny-" + allow.substr(6));
    }
  }
  // The expected names are in ascending order, so the set must iterate its manifests sorted.
  EXPECT_EQ(names, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                             "core:menu", "core:path", "core:resources",
                                             "core:tray", "core:webview", "core:window", "shell"}));
  // 168 allow/deny pairs across all manifests, more than the 96 commands granted.
  EXPECT_EQ(commands, 168u);
  EXPECT_EQ(set.manifests.at("core").default_set,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // The core manifest holds no permissions of its own; its default set only names the other
  // manifests' defaults.
  EXPECT_TRUE(set.manifests.at("core").permissions.empty());
  EXPECT_EQ(set.manifests.at("shell").default_set, std::vector<std::string>{"allow-open"});
  const auto& window = set.manifests.at("core:window").permissions;
  // Both halves of a pair are present whether or not the command is granted: set_focus is granted
  // and close is not, yet the manifest lists allow-set-focus and deny-close alike.
  EXPECT_NE(std::ranges::find(window, "allow-set-focus"), window.end());
  EXPECT_NE(std::ranges::find(window, "deny-close"), window.end());
}

}  // namespace
}  // namespace tarnwick::desktop
