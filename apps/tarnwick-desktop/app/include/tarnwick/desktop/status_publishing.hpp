#pragma once

#include "tarnwick/core/status.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

// The app-wide event that carries every published node status.
inline constexpr char kNodeStatusEvent[] = "node-status";

// The record of a node that is not running: state offline, empty texts, no options, zeros.
core::NodeStatusSnapshot offline_status();

// A deep copy of the record.
core::NodeStatusSnapshot clone_status_snapshot(const core::NodeStatusSnapshot& record);

// Stores a copy of the record in the cell, then emits it as "node-status" once the lock is free.
void publish_status(shell::Shell& shell, StatusCell& cell, core::NodeStatusSnapshot record);

// publish_status on the state's status cell.
void store_and_emit_status(shell::Shell& shell, const AppState& state,
                           core::NodeStatusSnapshot record);

}  // namespace tarnwick::desktop
