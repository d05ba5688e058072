#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"
#include "tarnwick/home/config_map.hpp"

namespace tarnwick::home {

// First line of the shared settings file (68 bytes with its line feed).
inline constexpr char kSharedConfigHeader[] =
    "# Tarnwick config \u2014 managed by `tarnwick use` / `tarnwick login`.";

// `config.toml` in the home folder, shared with the command-line tool.
std::filesystem::path shared_config_path();

// The shared file's entries; a file that exists but cannot be read fails with
// "read " + path + ": " + the system's text.
Result<ConfigMap> read_shared_config();

// The `target` of the shared file when it passes check_target, else "local".
Result<std::string> active_target();

// Sets `target` in the shared file and keeps every other key; the file is replaced whole.
Result<void> write_active_target(std::string_view target);

}  // namespace tarnwick::home
