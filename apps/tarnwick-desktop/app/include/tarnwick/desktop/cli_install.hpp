#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tarnwick/base/error.hpp"

namespace tarnwick::desktop {

// Copies the command-line tool into the per-user program folder; the answer is the message (as
// JSON text) that tells the user where it went.
Result<std::string> install_cli_to_path(const std::string& cli_path);

// The tool file to install: `cli_path` when it is an absolute path of an existing file, else the
// tool beside the running program (in `program_dir`, when known).
Result<std::filesystem::path> resolve_cli_source(
    const std::string& cli_path, const std::optional<std::filesystem::path>& program_dir);

// Copies `source` into the per-user program folder (XDG_DATA_HOME, else HOME/.local/share, then
// Tarnwick/bin) under the tool's name, replacing an earlier copy; answers the message text.
Result<std::string> install_cli_binary(const std::filesystem::path& source);

}  // namespace tarnwick::desktop
