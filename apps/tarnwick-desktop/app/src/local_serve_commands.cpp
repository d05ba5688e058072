/*
 * Starts, stops and reports the local server while holding the local_serve lock, so these calls
 * and the shutdown's stop run one at a time.
 */
#include "tarnwick/desktop/local_serve_commands.hpp"

#include <utility>

#include "tarnwick/core/proc.hpp"

namespace tarnwick::desktop {

boost::asio::awaitable<Result<void>> start_local_serve(const AppState& state, std::string source) {
  auto serve = co_await state.local_serve->lock();
  // Waited for behind the exit's shutdown: a server started now would outlive the app.
  if (state.exit->begun()) co_return std::unexpected(Error::invalid_input(kAppQuittingText));
  co_return core::serve_start(*serve, source);
}

boost::asio::awaitable<void> stop_held_local_serve(core::LocalServe& serve, ExitState& exit) {
  // The caller must hold the serve lock. The value from exit.watch stays in scope across the whole
  // graceful stop.
  if (auto child = std::exchange(serve.child, std::nullopt)) {
    const auto hurriable = exit.watch(*child);
    co_await core::stop_child_with_grace(std::move(*child), core::kServeStopGrace);
  }
  // source and token are cleared even when no child was running.
  serve.source.reset();
  serve.token.reset();
}

boost::asio::awaitable<void> stop_local_serve(const AppState& state) {
  auto serve = co_await state.local_serve->lock();
  co_await stop_held_local_serve(*serve, *state.exit);
}

boost::asio::awaitable<core::LocalServeStatus> get_local_serve(const AppState& state) {
  auto serve = co_await state.local_serve->lock();
  core::serve_poll(*serve);
  co_return core::local_serve_status(*serve);
}

}  // namespace tarnwick::desktop
