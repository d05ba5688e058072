#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>

#include "tarnwick/desktop/exit_state.hpp"

namespace tarnwick::desktop {

// The signals that end the app as closing its window does: a logout or `kill` (SIGTERM), Ctrl+C
// (SIGINT) and a closed terminal (SIGHUP). From this call on they no longer end the process at
// once, but are kept until watch_exit_signals reads them. If they cannot be caught, their default
// action stays in force.
void catch_exit_signals();

// Reads the caught exit signals on `executor`: the first one calls `quit` (the exit shutdown
// follows, and exit code 0); a second Ctrl+C while the exit runs hurries it (ExitSignalRule).
// Nothing it runs outlives the executor.
void watch_exit_signals(const boost::asio::any_io_executor& executor, std::function<void()> quit,
                        std::shared_ptr<ExitState> exit);

}  // namespace tarnwick::desktop
