#pragma once

#include "tarnwick/shell/app.hpp"

namespace tarnwick::desktop {

// The program entry: installs the logger, then runs the app. Gives the exit code.
int app_main(const shell::ShellOptions& options);

// Start-up, then the window shell's event loop until the app exits. Gives the exit code; a
// fatal start-up error ends the process with exit code 101.
int run(const shell::ShellOptions& options);

}  // namespace tarnwick::desktop
