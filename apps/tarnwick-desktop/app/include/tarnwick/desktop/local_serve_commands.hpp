#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/local_serve.hpp"
#include "tarnwick/desktop/app_state.hpp"

namespace tarnwick::desktop {

// Starts the local inference server for `source`, exactly as given.
boost::asio::awaitable<Result<void>> start_local_serve(const AppState& state, std::string source);

// Stops the server (4 s to end by itself, then killed) and forgets its source and token; the
// last error stays.
boost::asio::awaitable<void> stop_local_serve(const AppState& state);

// The same on a holder whose serve lock the caller holds; a hurried `exit` ends the server at
// once.
boost::asio::awaitable<void> stop_held_local_serve(core::LocalServe& serve, ExitState& exit);

// Whether the server runs (a server that has ended is noticed now) and how to reach it.
boost::asio::awaitable<core::LocalServeStatus> get_local_serve(const AppState& state);

}  // namespace tarnwick::desktop
