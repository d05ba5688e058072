#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>

#include "tarnwick/desktop/app_state.hpp"

namespace tarnwick::desktop {

// Stops the node child (8 s grace, then killed; its pid file deleted), then the local server
// (4 s grace) and forgets the server's source and token; a hurried `exit` ends each child at
// once. Lock order: node, then serve. Publishes nothing and never fails.
boost::asio::awaitable<void> shutdown_children(std::shared_ptr<NodeHolder> node,
                                               std::shared_ptr<ServeHolder> serve,
                                               std::shared_ptr<ExitState> exit);

// The exit request: marks the exit begun, so that no command starts a child any more, runs
// shutdown_children on `executor` and blocks the calling (main) thread until it has finished. The
// shutdown needs nothing from the calling thread.
void handle_exit_request(const boost::asio::any_io_executor& executor,
                         std::shared_ptr<NodeHolder> node, std::shared_ptr<ServeHolder> serve,
                         std::shared_ptr<ExitState> exit);

}  // namespace tarnwick::desktop
