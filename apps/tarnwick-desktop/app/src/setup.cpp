/*
 * Sets up the tray, then starts the node-status watcher and the child-exit watcher as detached
 * coroutines on the executor. If the tray fails, its error is returned and no watcher starts.
 */
#include "tarnwick/desktop/setup.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "tarnwick/desktop/status_watchers.hpp"
#include "tarnwick/desktop/tray.hpp"

namespace tarnwick::desktop {

Result<void> setup_app(shell::Shell& shell, const boost::asio::any_io_executor& executor,
                       std::shared_ptr<NodeHolder> node, std::shared_ptr<StatusCell> cell) {
  if (auto tray = setup_tray(shell); !tray) return tray;
  // The first spawn takes copies of node and cell, so the second spawn can move them; both
  // coroutines share the holders.
  boost::asio::co_spawn(executor, watch_node_status(shell, node, cell), boost::asio::detached);
  boost::asio::co_spawn(executor, watch_node_child(shell, std::move(node), std::move(cell)),
                        boost::asio::detached);
  return {};
}

}  // namespace tarnwick::desktop
