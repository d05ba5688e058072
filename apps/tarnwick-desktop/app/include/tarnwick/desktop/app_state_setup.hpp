#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tarnwick/desktop/app_state.hpp"

namespace tarnwick::desktop {

// The folder of the running program, when the system can tell.
std::optional<std::filesystem::path> program_dir();

// The state before the shared HTTP client exists: the tool's path (from the program's folder
// and the TARNWICK_BIN override) in both holders, the node pid path, an offline status cell.
// A pid file left by an earlier run is dealt with before the node holder is made.
AppState build_app_state(const std::optional<std::filesystem::path>& app_dir,
                         const std::optional<std::string>& bin_override);

}  // namespace tarnwick::desktop
