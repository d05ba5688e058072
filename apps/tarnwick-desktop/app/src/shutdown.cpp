#include "tarnwick/desktop/shutdown.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "tarnwick/desktop/local_serve_commands.hpp"
#include "tarnwick/desktop/node_commands.hpp"

namespace tarnwick::desktop {

boost::asio::awaitable<void> shutdown_children(std::shared_ptr<NodeHolder> node,
                                               std::shared_ptr<ServeHolder> serve,
                                               std::shared_ptr<ExitState> exit) {
  auto node_guard = co_await node->lock();
  co_await stop_held_node(*node_guard, *exit);
  auto serve_guard = co_await serve->lock();
  co_await stop_held_local_serve(*serve_guard, *exit);
  // Released in reverse order: the serve guard was made last, so it goes first.
}

void handle_exit_request(const boost::asio::any_io_executor& executor,
                         std::shared_ptr<NodeHolder> node, std::shared_ptr<ServeHolder> serve,
                         std::shared_ptr<ExitState> exit) {
  exit->begin();
  auto done = boost::asio::co_spawn(
      executor, shutdown_children(std::move(node), std::move(serve), std::move(exit)),
      boost::asio::use_future);
  try {
    done.get();
  } catch (...) {
    // The exit goes on whatever happened to the shutdown.
  }
}

}  // namespace tarnwick::desktop
