#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/core/status.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

inline constexpr std::chrono::milliseconds kLaunchCheckDelay{800};
inline constexpr char kNodeExitedAtLaunchText[] =
    "the node exited right after launch \u2014 check the coordinator (Settings) and that an "
    "account is set";

// Prepares the node settings (payout, city, status socket), starts the node, publishes
// `connecting` and checks 800 ms later that the node still runs.
boost::asio::awaitable<Result<void>> go_online(shell::Shell& shell, const AppState& state);

// Stops the node (8 s to end by itself, then killed) and publishes the offline record.
boost::asio::awaitable<void> go_offline(shell::Shell& shell, const AppState& state);

// Takes the node child out of a holder whose node lock the caller holds, stops it like
// go_offline (within reach of a hurried `exit` during its grace) and deletes its pid file; a
// holder without a child is left as it is.
boost::asio::awaitable<void> stop_held_node(core::NodeSupervisor& node, ExitState& exit);

// The latest published status.
core::NodeStatusSnapshot get_status(const AppState& state);

// The first record after a start: `connecting`, the coordinator URL, the settings' city and
// memory allowance in bytes (8 GiB when the settings hold none).
core::NodeStatusSnapshot connecting_status(const core::NodeConfig& config,
                                           std::string coordinator_url);

}  // namespace tarnwick::desktop
