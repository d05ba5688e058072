/*
 * Builds the starting AppState. The CLI path is resolved once and given to both the node
 * supervisor and the local serve, each starting from its defaults. The supervisor gets the node
 * pid path, which is cleaned of a stale entry first. The status cell starts at the offline status,
 * and the HTTP client starts null.
 */
#include "tarnwick/desktop/app_state_setup.hpp"

#include <system_error>

#include "tarnwick/core/local_serve.hpp"
#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/core/proc.hpp"
#include "tarnwick/desktop/status_publishing.hpp"

namespace tarnwick::desktop {

std::optional<std::filesystem::path> program_dir() {
  std::error_code failure;
  // Reading /proc/self/exe is Linux-only; any failure gives no folder, and resolve_cli_path
  // receives nullopt.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure || !program.has_parent_path()) return std::nullopt;
  return program.parent_path();
}

AppState build_app_state(const std::optional<std::filesystem::path>& app_dir,
                         const std::optional<std::string>& bin_override) {
  std::string cli_path = core::resolve_cli_path(app_dir, bin_override);
  const std::filesystem::path pid_path = core::node_pid_path();
  // Runs before the supervisor that is given the same pid path is built.
  core::clean_stale_node_pid(pid_path);

  core::NodeSupervisor supervisor = core::node_supervisor_defaults();
  supervisor.program = cli_path;
  supervisor.pid_path = pid_path;
  core::LocalServe serve = core::local_serve_defaults();
  serve.program = cli_path;

  return AppState{.cli_path = std::move(cli_path),
                  .supervisor = std::make_shared<NodeHolder>(std::move(supervisor)),
                  .local_serve = std::make_shared<ServeHolder>(std::move(serve)),
                  .last_status = std::make_shared<StatusCell>(offline_status()),
                  .client = nullptr};
}

}  // namespace tarnwick::desktop
