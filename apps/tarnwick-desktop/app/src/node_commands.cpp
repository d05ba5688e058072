/*
 * Stops the node's child process and reports node status. Stopping runs under the supervisor lock,
 * and the offline record is published after that lock is released.
 */
#include "tarnwick/desktop/node_commands.hpp"

#include <spdlog/spdlog.h>

#include <utility>

#include "tarnwick/core/proc.hpp"
#include "tarnwick/desktop/status_publishing.hpp"

namespace tarnwick::desktop {

// The caller must hold the supervisor lock. The PID file is removed only when a child was actually
// stopped.
boost::asio::awaitable<void> stop_held_node(core::NodeSupervisor& node, ExitState& exit) {
  if (auto child = std::exchange(node.child, std::nullopt)) {
    const auto hurriable = exit.watch(*child);
    co_await core::stop_child_with_grace(std::move(*child), core::kNodeStopGrace);
    core::remove_pid_file(node);
  }
}

boost::asio::awaitable<void> go_offline(shell::Shell& shell, const AppState& state) {
  {
    auto node = co_await state.supervisor->lock();
    co_await stop_held_node(*node, *state.exit);
  }
  publish_status(shell, *state.last_status, offline_status());
  spdlog::info("node taken offline");
}

// Reads the cached snapshot without asking the node.
core::NodeStatusSnapshot get_status(const AppState& state) { return state.last_status->read(); }

}  // namespace tarnwick::desktop
