#pragma once

#include "tarnwick/shell/permission_set.hpp"

namespace tarnwick::desktop {

// Which built-in commands of the shell the page in window "main" may call: the default sets of
// the core plug-ins, showing, hiding and focusing the window, and opening links; with the shell's
// permission manifests the grant is resolved from.
shell::WindowPermissionSet window_permission_set();

}  // namespace tarnwick::desktop
