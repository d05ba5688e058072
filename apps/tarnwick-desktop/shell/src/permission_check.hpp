#pragma once

#include <string_view>

#include "tarnwick/shell/permission_set.hpp"

namespace tarnwick::shell {

// Whether the page in `window_label` may run the built-in `command` ("plugin:window|show"): a
// grant for it names the window and matches the page's context, and no denial does. A page that
// is not the app's own has no grant.
bool command_allowed(const WindowPermissionSet& set, std::string_view command,
                     std::string_view window_label, bool app_origin);

}  // namespace tarnwick::shell
