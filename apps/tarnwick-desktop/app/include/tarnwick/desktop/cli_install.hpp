#pragma once

#include <string>

#include "tarnwick/base/error.hpp"

namespace tarnwick::desktop {

// Copies the command-line tool into the per-user program folder; the answer is the message (as
// JSON text) that tells the user where it went.
Result<std::string> install_cli_to_path(const std::string& cli_path);

}  // namespace tarnwick::desktop
