#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "tarnwick/base/error.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

// The setup hook: builds the tray, then starts the two status watchers on `executor` for the
// life of the process. Fails only with the tray's error. Main thread.
Result<void> setup_app(shell::Shell& shell, const boost::asio::any_io_executor& executor,
                       std::shared_ptr<NodeHolder> node, std::shared_ptr<StatusCell> cell);

}  // namespace tarnwick::desktop
