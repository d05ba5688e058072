#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <memory>

#include "tarnwick/core/status.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

inline constexpr std::chrono::milliseconds kStatusReconnectDelay{500};
inline constexpr std::size_t kStatusReadBufferBytes = 8192;
// Status lines are a few hundred bytes; a longer one means the peer is not a node.
inline constexpr std::size_t kMaxStatusLineBytes = 1024 * 1024;
inline constexpr std::chrono::seconds kChildCheckPeriod{1};

// Shows the record in the tray's status line and tooltip, then publishes it.
void apply_node_status(shell::Shell& shell, StatusCell& cell, core::NodeStatusSnapshot record);

// Connects to the node's status socket again and again and applies every status line it reads;
// each end of a connection applies the offline record. Never ends.
boost::asio::awaitable<void> watch_node_status(shell::Shell& shell,
                                               std::shared_ptr<NodeHolder> node,
                                               std::shared_ptr<StatusCell> cell);

// Once a second, clears a node child that has ended by itself and publishes the offline record.
// Never ends.
boost::asio::awaitable<void> watch_node_child(shell::Shell& shell, std::shared_ptr<NodeHolder> node,
                                              std::shared_ptr<StatusCell> cell);

}  // namespace tarnwick::desktop
