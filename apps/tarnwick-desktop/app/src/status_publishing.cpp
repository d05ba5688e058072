/*
 * Builds node status records and publishes them by storing one copy in the shared status cell and
 * sending the serialized record to the shell as the node-status event.
 */
#include "tarnwick/desktop/status_publishing.hpp"

namespace tarnwick::desktop {

// Every member other than state keeps its default value.
core::NodeStatusSnapshot offline_status() {
  core::NodeStatusSnapshot record;
  record.state = core::NodeState::offline;
  return record;
}

core::NodeStatusSnapshot clone_status_snapshot(const core::NodeStatusSnapshot& record) {
  // Every member is a value type, so the copy shares nothing with the original.
  return record;
}

// The payload is serialized before the record is handed on, and the cell is updated before the
// event is sent, so a reader of the cell never lags behind the event.
void publish_status(shell::Shell& shell, StatusCell& cell, core::NodeStatusSnapshot record) {
  std::string payload = core::serialize_status_snapshot(record);
  cell.replace(clone_status_snapshot(record));
  shell.emit_state(kNodeStatusEvent, std::move(payload));
}

// Publishes through the app state's last_status cell.
void store_and_emit_status(shell::Shell& shell, const AppState& state,
                           core::NodeStatusSnapshot record) {
  publish_status(shell, *state.last_status, std::move(record));
}

}  // namespace tarnwick::desktop
