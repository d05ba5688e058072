#pragma once

#include <cstdint>
#include <string>

#include "command_line.hpp"
#include "status_socket_server.hpp"
#include "tarnwick/core/status.hpp"

namespace tarnwick::standin {

// What stays the same for the life of a simulated node.
struct NodeProfile {
  std::string coordinator_url;
  std::string identity_pubkey_hex;
  std::string chip;
  std::optional<std::string> city;
  std::uint64_t free_mem_bytes = 0;
};

// The profile of a node started with these options; its identity is drawn at random.
NodeProfile node_profile(const NodeRunOptions& options);

// The node's status `second` seconds into a connection: `connecting`, then `joining`, then
// `training` with a job and live telemetry, now and then `serving` for a few seconds.
core::NodeStatusSnapshot simulated_status(const NodeProfile& profile, std::uint64_t second,
                                          std::uint64_t now_unix_ms);

// The status lines of a node with this profile, stamped with the wall clock.
StatusLineSource simulated_status_lines(NodeProfile profile);

}  // namespace tarnwick::standin
