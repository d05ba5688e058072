/*
 * Decides whether a page may run a built-in command. The command's grants are looked up in the
 * allowed table and then in the denied table, and the command passes only when some allowed grant
 * matches and no denied grant does, so a denial always wins.
 */
#include "permission_check.hpp"

#include <algorithm>
#include <string>

namespace tarnwick::shell {

namespace {

// A window-label pattern: the label itself, or "*" for every window.
bool grant_matches(const CommandGrant& grant, std::string_view window_label, bool app_origin) {
  // A grant limited to the local context never matches a page from another origin, whatever
  // windows it names.
  if (grant.context == ExecutionContext::local && !app_origin) return false;
  return std::ranges::any_of(grant.window_patterns, [&](const std::string& pattern) {
    return pattern == "*" || pattern == window_label;
  });
}

bool any_grant_matches(const std::map<std::string, std::vector<CommandGrant>>& table,
                       std::string_view command, std::string_view window_label, bool app_origin) {
  const auto entry = table.find(std::string(command));
  if (entry == table.end()) return false;
  return std::ranges::any_of(entry->second, [&](const CommandGrant& grant) {
    return grant_matches(grant, window_label, app_origin);
  });
}

}  // namespace

bool command_allowed(const WindowPermissionSet& set, std::string_view command,
                     std::string_view window_label, bool app_origin) {
  return any_grant_matches(set.allowed_commands, command, window_label, app_origin) &&
         !any_grant_matches(set.denied_commands, command, window_label, app_origin);
}

}  // namespace tarnwick::shell
