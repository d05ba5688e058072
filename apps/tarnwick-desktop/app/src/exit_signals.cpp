#include "tarnwick/desktop/exit_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>

namespace tarnwick::desktop {

namespace {

namespace asio = boost::asio;

sigset_t exit_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

asio::awaitable<void> read_exit_signals(int signal_fd, std::function<void()> quit,
                                        std::shared_ptr<ExitState> exit) {
  asio::posix::stream_descriptor signals(co_await asio::this_coro::executor, signal_fd);
  bool quit_asked = false;
  for (;;) {
    const auto [failure] = co_await signals.async_wait(asio::posix::stream_descriptor::wait_read,
                                                       asio::as_tuple(asio::use_awaitable));
    if (failure) co_return;
    signalfd_siginfo info{};
    while (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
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

void block_exit_signals() {
  const sigset_t signals = exit_signal_set();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void watch_exit_signals(const asio::any_io_executor& executor, std::function<void()> quit,
                        std::shared_ptr<ExitState> exit) {
  const sigset_t signals = exit_signal_set();
  const int signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd < 0) {
    // The calling thread takes them again; their default action ends the app.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return;
  }
  asio::co_spawn(executor, read_exit_signals(signal_fd, std::move(quit), std::move(exit)),
                 asio::detached);
}

}  // namespace tarnwick::desktop
