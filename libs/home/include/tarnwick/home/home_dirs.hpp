#pragma once

#include <filesystem>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

// The folder that the app shares with the command-line tool: TARNWICK_HOME when it holds more
// than white space (used unchanged), else `.tarnwick` in the profile folder, else `.tarnwick`
// relative to the current folder. Read from the environment on every call.
std::filesystem::path home_dir();

// Holds the account record. Not created here.
std::filesystem::path desktop_dir();

// Holds the provider-node settings file and the pid file. Not created here.
std::filesystem::path node_dir();

// Creates `dir` and every missing parent; gives `dir` back.
Result<std::filesystem::path> ensure_dir(const std::filesystem::path& dir);

}  // namespace tarnwick::home
