#include "tarnwick/desktop/exit_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <utility>

namespace tarnwick::desktop {

namespace {

namespace asio = boost::asio;

constexpr std::array kExitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler's only work is a byte into this pipe, which the watcher reads. A handler rather than
// a signalfd: libraries start threads before main (JavaScriptCore does), so no mask set here
// covers every thread.
int signal_pipe_read = -1;
int signal_pipe_write = -1;

extern "C" void on_exit_signal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already holds more signals than anyone needs counted.
  (void)::write(signal_pipe_write, &byte, 1);
  errno = saved_errno;
}

asio::awaitable<void> read_exit_signals(std::function<void()> quit,
                                        std::shared_ptr<ExitState> exit) {
  asio::posix::stream_descriptor signals(co_await asio::this_coro::executor, signal_pipe_read);
  bool quit_asked = false;
  for (;;) {
    const auto [failure] = co_await signals.async_wait(asio::posix::stream_descriptor::wait_read,
                                                       asio::as_tuple(asio::use_awaitable));
    if (failure) co_return;
    char byte = 0;
    while (::read(signal_pipe_read, &byte, 1) == 1) {
      if (quit_asked || exit->begun()) {
        exit->hurry();
      } else {
        quit_asked = true;
        quit();
      }
    }
  }
}

}  // namespace

void catch_exit_signals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signal_pipe_read = ends[0];
  signal_pipe_write = ends[1];
  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  // Interrupted system calls resume, so no thread sees EINTR where it did not before.
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (const int signal_number : kExitSignals) sigaction(signal_number, &action, nullptr);
}

void watch_exit_signals(const asio::any_io_executor& executor, std::function<void()> quit,
                        std::shared_ptr<ExitState> exit) {
  if (signal_pipe_read < 0) return;
  asio::co_spawn(executor, read_exit_signals(std::move(quit), std::move(exit)), asio::detached);
}

}  // namespace tarnwick::desktop
