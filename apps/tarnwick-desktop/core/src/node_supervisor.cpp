/*
 * Starts and tracks the desktop's "tarnwick node run" child in a NodeSupervisor, keeping an
 * optional pid file in step with it. start_node reaps an ended child first and refuses a second
 * live one. It then builds the arguments from the node config and writes the pid file after a
 * successful spawn. reap_node drops an ended child together with its pid file.
 * clean_stale_node_pid removes a pid file left behind by an earlier run.
 */
#include "tarnwick/core/node_supervisor.hpp"

#include <fmt/format.h>

#include "tarnwick/core/proc.hpp"
#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/home_dirs.hpp"

namespace tarnwick::core {

namespace {

void delete_ignoring_failure(const std::filesystem::path& path) {
  // Errors go into the error_code and are dropped, so a missing file or a failed delete never
  // throws.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The pid file is a convenience for other tools; a node without one still runs fine. The write
// is tried even when the folder step fails: a path without a folder part needs no folder.
void write_pid_file(const std::filesystem::path& path, std::uint32_t pid) {
  (void)home::ensure_dir(path.parent_path());
  (void)home::write_text_file(path, std::to_string(pid));
}

}  // namespace

NodeSupervisor node_supervisor_defaults() {
  // pid_path starts unset, so no pid file is written unless the caller sets a path.
  return {.child = std::nullopt,
          .program = "tarnwick",
          .status_socket = "127.0.0.1:7071",
          .pid_path = std::nullopt};
}

std::filesystem::path node_pid_path() { return home::node_dir() / "desktop-node.pid"; }

std::vector<std::string> node_args(const NodeConfig& config, std::string_view status_socket) {
  std::vector<std::string> args{"node", "run"};
  const auto add_pair = [&args](const char* flag, const std::optional<std::string>& value) {
    if (!value) return;
    args.emplace_back(flag);
    args.push_back(*value);
  };
  add_pair("--coordinator", config.coordinator);
  add_pair("--payout", config.payout);
  add_pair("--free-mem-gb",
           config.free_mem_gb ? std::optional(std::to_string(*config.free_mem_gb)) : std::nullopt);
  add_pair("--city", config.city);
  args.emplace_back("--status-socket");
  args.emplace_back(status_socket);
  args.emplace_back("--skip-input");
  return args;
}

Result<void> start_node(NodeSupervisor& supervisor, const NodeConfig& config) {
  // Reaping first lets a start follow a node that ended unseen, instead of failing as already
  // running.
  reap_node(supervisor);
  if (supervisor.child) return std::unexpected(Error::already_exists(kNodeAlreadyRunningText));

  const std::vector<std::string> args = node_args(config, supervisor.status_socket);
  auto child = ChildProcess::spawn(supervisor.program, args);
  if (!child) {
    return std::unexpected(std::move(child).error().with_context(
        fmt::format("spawn `{}` ({} args) failed", supervisor.program, args.size())));
  }
  supervisor.child = std::move(*child);
  // A child whose id is unknown gets no pid file.
  if (const auto pid = supervisor.child->id(); pid && supervisor.pid_path) {
    write_pid_file(*supervisor.pid_path, *pid);
  }
  return {};
}

bool reap_node(NodeSupervisor& supervisor) {
  // Returns false both when nothing was started and when the child is still running.
  if (!supervisor.child || !child_has_ended(*supervisor.child)) return false;
  supervisor.child.reset();
  remove_pid_file(supervisor);
  return true;
}

std::optional<std::uint32_t> node_pid(const NodeSupervisor& supervisor) {
  // Empty when there is no child or its id is unknown.
  return supervisor.child ? supervisor.child->id() : std::nullopt;
}

void remove_pid_file(const NodeSupervisor& supervisor) {
  if (supervisor.pid_path) delete_ignoring_failure(*supervisor.pid_path);
}

void clean_stale_node_pid(const std::filesystem::path& pid_path) {
  // A file that cannot be read, a missing one included, is left alone.
  if (!home::read_text_file(pid_path)) return;
  delete_ignoring_failure(pid_path);
}

}  // namespace tarnwick::core
