#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>

#include "tarnwick/desktop/exit_state.hpp"

namespace tarnwick::desktop {

// The signals that end the app as closing its window does: a logout or `kill` (SIGTERM), Ctrl+C
// (SIGINT) and a closed terminal (SIGHUP). Blocked in the calling thread, so that they cannot end
// the process at once; call it before any other thread starts, since every thread inherits the
// block (children do not: they start with nothing blocked).
void block_exit_signals();

// Reads the blocked exit signals on `executor`, which must outlive nothing it runs: the first one
// calls `quit` (the exit shutdown follows, and exit code 0); one that comes while the exit already
// runs hurries it, as a second Ctrl+C means. When the signals cannot be read, they are unblocked
// again, so that they still end the app.
void watch_exit_signals(const boost::asio::any_io_executor& executor, std::function<void()> quit,
                        std::shared_ptr<ExitState> exit);

}  // namespace tarnwick::desktop
