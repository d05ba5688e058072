#pragma once

#include "tarnwick/base/error.hpp"

namespace tarnwick::desktop {

inline constexpr char kLoggerInstalledText[] = "Unable to install global subscriber";

// Installs the process-wide logger: spdlog's default line format on standard output, level from
// SPDLOG_LEVEL, "info" when the variable is absent or does not parse. Works once per process;
// a second call fails with kLoggerInstalledText.
Result<void> install_logger();

}  // namespace tarnwick::desktop
