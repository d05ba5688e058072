/*
 * Builds the permission set for the shell window "main". It has a map of permission manifests,
 * plus the commands that window may call. manifests() expands constant tables of plug-in commands
 * into default sets and allow/deny permission strings. window_permission_set() then passes each
 * grant through resolve(). resolve() follows "default" into the sets it names, and turns each
 * allow- permission into a "plugin:<name>|<command>" key granted locally to "main". Deny
 * permissions appear in the manifests, but resolve() never grants anything from them.
 */
#include "tarnwick/desktop/window_permission_set.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::desktop {

namespace {

using Names = std::span<const std::string_view>;

// One plug-in of the shell: every command it knows, and those its default set allows.
struct PluginCommands {
  // Manifest key such as "core:window" or "shell". It is also the map key in manifests().
  std::string_view manifest;
  // Each command here yields both an allow- and a deny- permission in the manifest.
  Names commands;
  // Commands whose allow- permission goes into the manifest's default set.
  Names default_commands;
};

// All 15 app commands. Only the 8 in kAppDefault reach the default set.
constexpr std::string_view kAppCommands[] = {"app_hide",
                                             "app_show",
                                             "bundle_type",
                                             "default_window_icon",
                                             "fetch_data_store_identifiers",
                                             "identifier",
                                             "name",
                                             "register_listener",
                                             "remove_data_store",
                                             "remove_listener",
                                             "set_app_theme",
                                             "set_dock_visibility",
                                             "shell_version",
                                             "supports_multiple_windows",
                                             "version"};
constexpr std::string_view kAppDefault[] = {"bundle_type",
                                            "identifier",
                                            "name",
                                            "register_listener",
                                            "remove_listener",
                                            "shell_version",
                                            "supports_multiple_windows",
                                            "version"};

// Event, image, menu, path, resources and tray pass this same array as both lists in kPlugins, so
// every one of their commands is in their default set.
constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};

constexpr std::string_view kMenuCommands[] = {"append",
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
                                              "text"};

constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};

constexpr std::string_view kResourcesCommands[] = {"close"};

constexpr std::string_view kTrayCommands[] = {"get_by_id",
                                              "new",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_icon_as_template",
                                              "set_icon_with_as_template",
                                              "set_menu",
                                              "set_show_menu_on_left_click",
                                              "set_temp_dir_path",
                                              "set_title",
                                              "set_tooltip",
                                              "set_visible"};

constexpr std::string_view kWebviewCommands[] = {"clear_all_browsing_data",
                                                 "create_webview",
                                                 "create_webview_window",
                                                 "get_all_webviews",
                                                 "internal_toggle_devtools",
                                                 "print",
                                                 "reparent",
                                                 "set_webview_auto_resize",
                                                 "set_webview_background_color",
                                                 "set_webview_focus",
                                                 "set_webview_position",
                                                 "set_webview_size",
                                                 "set_webview_zoom",
                                                 "webview_close",
                                                 "webview_hide",
                                                 "webview_position",
                                                 "webview_show",
                                                 "webview_size"};
// Only 4 of the 18 webview commands are in the default set.
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "internal_toggle_devtools",
                                                "webview_position", "webview_size"};

constexpr std::string_view kWindowCommands[] = {
    "activity_name",
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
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
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "scene_identifier",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
// These 28 default commands leave out every setter, as well as show, hide and set_focus. kGrants
// adds those three to "main" by name.
constexpr std::string_view kWindowDefault[] = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};

// "shell" has no "core:" prefix, so plugin_name keeps it whole and keys read "plugin:shell|open".
constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
constexpr std::string_view kShellDefault[] = {"open"};

// If a manifest key appeared twice, out[] in manifests() would merge both rows into one manifest.
constexpr PluginCommands kPlugins[] = {
    {"core:app", kAppCommands, kAppDefault},
    {"core:event", kEventCommands, kEventCommands},
    {"core:image", kImageCommands, kImageCommands},
    {"core:menu", kMenuCommands, kMenuCommands},
    {"core:path", kPathCommands, kPathCommands},
    {"core:resources", kResourcesCommands, kResourcesCommands},
    {"core:tray", kTrayCommands, kTrayCommands},
    {"core:webview", kWebviewCommands, kWebviewDefault},
    {"core:window", kWindowCommands, kWindowDefault},
    {"shell", kShellCommands, kShellDefault},
};

// "core" itself has no commands: its default set gathers those of the core plug-ins.
constexpr std::string_view kCoreDefault[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// What the window "main" is granted, in the manifests' own terms.
constexpr std::pair<std::string_view, std::string_view> kGrants[] = {
    {"core", "default"},           {"core:window", "allow-show"},
    {"core:window", "allow-hide"}, {"core:window", "allow-set-focus"},
    {"shell", "allow-open"},
};

// "set_focus" -> "set-focus": permission names use hyphens.
std::string hyphenated(std::string_view command) {
  std::string name(command);
  // Only underscores change. No command name contains a hyphen, so underscored() restores it
  // exactly.
  std::ranges::replace(name, '_', '-');
  return name;
}

// Turns "set-focus" back into "set_focus" for the command key, after resolve() drops the "allow-"
// prefix.
std::string underscored(std::string_view permission) {
  std::string name(permission);
  std::ranges::replace(name, '-', '_');
  return name;
}

// For "shell" this yields default_set {"allow-open"} and permissions {"allow-execute",
// "deny-execute", "allow-kill", …}, in table order.
std::map<std::string, shell::PermissionManifest> manifests() {
  std::map<std::string, shell::PermissionManifest> out;
  // "core" gets only a default set, which names the other manifests' default sets. Its permissions
  // list stays empty.
  out["core"].default_set.assign(std::begin(kCoreDefault), std::end(kCoreDefault));
  for (const PluginCommands& plugin : kPlugins) {
    // operator[] creates the manifest on first use.
    shell::PermissionManifest& manifest = out[std::string(plugin.manifest)];
    for (std::string_view command : plugin.default_commands) {
      manifest.default_set.push_back("allow-" + hyphenated(command));
    }
    for (std::string_view command : plugin.commands) {
      manifest.permissions.push_back("allow-" + hyphenated(command));
      manifest.permissions.push_back("deny-" + hyphenated(command));
    }
  }
  return out;
}

// "core:window" -> "window": the plug-in name inside a command key.
std::string_view plugin_name(std::string_view manifest) {
  // "core:window" becomes "window". "shell", and "core" without a colon, stay unchanged.
  constexpr std::string_view core_prefix = "core:";
  return manifest.starts_with(core_prefix) ? manifest.substr(core_prefix.size()) : manifest;
}

// Adds the commands that one permission of a manifest allows; a default set is followed into
// the sets it names ("core:path:default").
void resolve(const std::map<std::string, shell::PermissionManifest>& manifests,
             std::string_view manifest_key, std::string_view permission,
             std::map<std::string, std::vector<shell::CommandGrant>>& allowed) {
  // A grant naming an unknown manifest adds nothing, with no error.
  const auto manifest = manifests.find(std::string(manifest_key));
  if (manifest == manifests.end()) return;
  if (permission == "default") {
    for (const std::string& entry : manifest->second.default_set) {
      // The last colon splits "core:path:default" into manifest "core:path" and permission
      // "default". An entry without a colon, such as "allow-open", resolves within the current
      // manifest. Default sets must not name each other in a cycle, or this recursion would not
      // end.
      const auto set_separator = entry.rfind(':');
      if (set_separator == std::string::npos) {
        resolve(manifests, manifest_key, entry, allowed);
      } else {
        resolve(manifests, std::string_view(entry).substr(0, set_separator),
                std::string_view(entry).substr(set_separator + 1), allowed);
      }
    }
    return;
  }
  constexpr std::string_view allow_prefix = "allow-";
  // Deny- and other permissions add nothing. Only the manifest key is checked, not whether the
  // permission is listed in its permissions.
  if (!permission.starts_with(allow_prefix)) return;
  // Manifest "core:window" with "allow-set-focus" gives "plugin:window|set_focus".
  const std::string key = "plugin:" + std::string(plugin_name(manifest_key)) + "|" +
                          underscored(permission.substr(allow_prefix.size()));
  // Assignment keeps one grant per command, even if two grants reach the same key.
  allowed[key] = {
      shell::CommandGrant{.context = shell::ExecutionContext::local, .window_patterns = {"main"}}};
}

}  // namespace

// The manifests are stored in the set first, so resolve() reads the same copy the set carries.
// Grants apply in kGrants order: the core default, which reaches every core plug-in's default set,
// then window show, hide and set-focus, then shell open.
shell::WindowPermissionSet window_permission_set() {
  shell::WindowPermissionSet set;
  set.manifests = manifests();
  for (const auto& [manifest, permission] : kGrants) {
    resolve(set.manifests, manifest, permission, set.allowed_commands);
  }
  return set;
}

}  // namespace tarnwick::desktop
