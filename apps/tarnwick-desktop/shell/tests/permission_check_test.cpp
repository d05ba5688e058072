/*
 * Tests command_allowed against the app's built-in window permission set and against a small set
 * built by hand. A command is allowed only on an exact match of its name and the window, and only
 * from the app's own origin. A matching denial overrides a grant.
 */
#include "permission_check.hpp"

#include <gtest/gtest.h>

#include "tarnwick/desktop/window_permission_set.hpp"

namespace tarnwick::shell {
namespace {

TEST(CommandAllowed, TheAppsWindowGetsItsGrantsAndNothingElse) {
  const WindowPermissionSet set = desktop::window_permission_set();
  struct Case {
    const char* command;
    const char* window;
    bool app_origin;
    bool allowed;
  };
  // Names are compared exactly: a changed letter case or a trailing space is refused. A grant for
  // "main" does not reach another window or a request from another origin.
  const Case cases[] = {
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "main", true, true},
      {"plugin:window|show", "main", true, true},
      {"plugin:window|hide", "main", true, true},
      {"plugin:window|set_focus", "main", true, true},
      {"plugin:shell|open", "main", true, true},
      {"plugin:window|close", "main", true, false},
      {"plugin:window|set_size", "main", true, false},
      {"plugin:shell|execute", "main", true, false},
      {"plugin:Event|listen", "main", true, false},
      {"plugin:event|listen ", "main", true, false},
      {"plugin:event|listen", "other", true, false},
      {"plugin:event|listen", "main", false, false},
      {"go_online", "main", true, false},  // own commands are not in the set at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_allowed(set, c.command, c.window, c.app_origin), c.allowed)
        << c.command << " from " << c.window << (c.app_origin ? "" : " (other origin)");
  }
}

TEST(CommandAllowed, ADenialWins) {
  WindowPermissionSet set;
  // Granted for the local context with the "*" window pattern, which matches both "main" and
  // "second" below.
  set.allowed_commands["plugin:window|show"] = {{ExecutionContext::local, {"*"}}};
  EXPECT_TRUE(command_allowed(set, "plugin:window|show", "main", true));
  // The denial names only "main", so the wildcard grant still lets "second" through.
  set.denied_commands["plugin:window|show"] = {{ExecutionContext::local, {"main"}}};
  EXPECT_FALSE(command_allowed(set, "plugin:window|show", "main", true));
  EXPECT_TRUE(command_allowed(set, "plugin:window|show", "second", true));
}

}  // namespace
}  // namespace tarnwick::shell
