#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tarnwick/base/child_process.hpp"

namespace tarnwick::core {

// Grace periods before a child is ended by force.
inline constexpr std::chrono::seconds kNodeStopGrace{8};
inline constexpr std::chrono::seconds kServeStopGrace{4};

// The command-line tool to start: the override when it holds more than white space (trimmed),
// else the tool's file beside the app when it exists, else the bare name for the program search.
std::string resolve_cli_path(const std::optional<std::filesystem::path>& app_dir,
                             const std::optional<std::string>& override_text);

// True only when the system says, without waiting, that the child has ended; a failed question
// counts as still running.
bool child_has_ended(ChildProcess& child);

// Waits up to `grace` for the child to end by itself, sending it nothing, then ends it by force
// and waits for that. Failures are dropped: the routine only returns once the child is gone.
boost::asio::awaitable<void> stop_child_with_grace(ChildProcess child,
                                                   std::chrono::steady_clock::duration grace);

}  // namespace tarnwick::core
