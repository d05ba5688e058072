#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "tarnwick/base/async_mutex.hpp"
#include "tarnwick/core/local_serve.hpp"
#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/core/status.hpp"
#include "tarnwick/desktop/exit_state.hpp"

namespace tarnwick::desktop {

class HttpClient;

// The latest published node status. The lock is held only to copy or replace the record.
class StatusCell {
 public:
  explicit StatusCell(core::NodeStatusSnapshot initial) : record_(std::move(initial)) {}

  core::NodeStatusSnapshot read() const {
    std::lock_guard lock(mutex_);
    return record_;
  }
  void replace(core::NodeStatusSnapshot record) {
    std::lock_guard lock(mutex_);
    record_ = std::move(record);
  }

 private:
  mutable std::mutex mutex_;
  core::NodeStatusSnapshot record_;
};

using NodeHolder = AsyncMutex<core::NodeSupervisor>;
using ServeHolder = AsyncMutex<core::LocalServe>;

// The backend's one shared state, reached by every command. Lock order: node, then status or
// serve; never the reverse.
struct AppState {
  std::string cli_path;  // the command-line tool, resolved once at start-up
  std::shared_ptr<NodeHolder> supervisor;
  std::shared_ptr<ServeHolder> local_serve;
  std::shared_ptr<StatusCell> last_status;
  std::shared_ptr<HttpClient> client;  // the shared HTTP client of the coordinator proxy
  std::shared_ptr<ExitState> exit = std::make_shared<ExitState>();
};

}  // namespace tarnwick::desktop
