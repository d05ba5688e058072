#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/base/child_process.hpp"
#include "tarnwick/base/error.hpp"
#include "tarnwick/core/node_config.hpp"

namespace tarnwick::core {

// The provider node's child process and how to start it. Its owner serialises every use.
struct NodeSupervisor {
  std::optional<ChildProcess> child;  // killed if dropped while it runs
  std::string program;
  std::string status_socket;  // loopback address of the node's status lines
  std::optional<std::filesystem::path> pid_path;
};

inline constexpr char kNodeAlreadyRunningText[] =
    "a node is already running \u2014 go offline first";

// Program "tarnwick", status socket "127.0.0.1:7071", no pid file, no child.
NodeSupervisor node_supervisor_defaults();

// `desktop-node.pid` in the node folder.
std::filesystem::path node_pid_path();

// "node run", the settings that are present, the status socket and "--skip-input".
std::vector<std::string> node_args(const NodeConfig& config, std::string_view status_socket);

// Starts the node unless one still runs, and records its process id in the pid file.
Result<void> start_node(NodeSupervisor& supervisor, const NodeConfig& config);

// Clears a child that has ended, with its pid file; true when it did.
bool reap_node(NodeSupervisor& supervisor);

// The running child's process id.
std::optional<std::uint32_t> node_pid(const NodeSupervisor& supervisor);

// Deletes the pid file; failures (a missing file included) are ignored.
void remove_pid_file(const NodeSupervisor& supervisor);

// Deletes a pid file left by an earlier run when it can be read; everything else is ignored.
void clean_stale_node_pid(const std::filesystem::path& pid_path);

}  // namespace tarnwick::core
