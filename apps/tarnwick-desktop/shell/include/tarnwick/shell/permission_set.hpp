#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnwick::shell {

// Where a granted call may come from: only the app's own embedded pages.
enum class ExecutionContext { local };

// The grant of one built-in command.
struct CommandGrant {
  ExecutionContext context = ExecutionContext::local;
  std::vector<std::string> window_patterns;  // window labels the grant applies to
};

// One plug-in's standard permissions: its default set, and an allow and a deny permission per
// command.
struct PermissionManifest {
  std::vector<std::string> default_set;
  std::vector<std::string> permissions;
};

// Which built-in ("plugin:") commands the page may call. Keys are "plugin:<plugin>|<command>".
struct WindowPermissionSet {
  std::map<std::string, std::vector<CommandGrant>> allowed_commands;
  std::map<std::string, std::vector<CommandGrant>> denied_commands;
  std::map<std::string, PermissionManifest> manifests;
};

}  // namespace tarnwick::shell
