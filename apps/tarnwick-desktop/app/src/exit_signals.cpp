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
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "tarnwick/desktop/exit_signal_rule.hpp"

namespace tarnwick::desktop {

namespace {

namespace asio = boost::asio;

constexpr std::array kExitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler's only work is a record into this pipe, which the watcher reads. A handler rather
// than a signalfd: libraries start threads before main (JavaScriptCore does), so no mask set here
// covers every thread.
int signal_pipe_read = -1;
int signal_pipe_write = -1;

// Which signal came, and when: stamped in the handler, so that a busy watcher thread cannot make
// two presses a second apart look like one burst. Smaller than PIPE_BUF, so written and read whole.
struct CaughtSignal {
  std::int64_t at_ns = 0;   // CLOCK_MONOTONIC
  std::int64_t number = 0;  // wide as the stamp, so the record has no padding
};

extern "C" void on_exit_signal(int signal_number) {
  const int saved_errno = errno;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const CaughtSignal caught{.at_ns = now.tv_sec * std::int64_t{1'000'000'000} + now.tv_nsec,
                            .number = signal_number};
  // A full pipe already holds more signals than anyone needs counted.
  (void)::write(signal_pipe_write, &caught, sizeof caught);
  errno = saved_errno;
}

// The next record the handler wrote, if any is waiting.
std::optional<CaughtSignal> next_caught_signal() {
  CaughtSignal caught;
  if (::read(signal_pipe_read, &caught, sizeof caught) != sizeof caught) return std::nullopt;
  return caught;
}

asio::awaitable<void> read_exit_signals(std::function<void()> quit,
                                        std::shared_ptr<ExitState> exit) {
  asio::posix::stream_descriptor signals(co_await asio::this_coro::executor, signal_pipe_read);
  ExitSignalRule rule;
  for (;;) {
    const auto [failure] = co_await signals.async_wait(asio::posix::stream_descriptor::wait_read,
                                                       asio::as_tuple(asio::use_awaitable));
    if (failure) co_return;
    while (const auto caught = next_caught_signal()) {
      const int number = static_cast<int>(caught->number);
      switch (rule.on_signal(number, std::chrono::nanoseconds(caught->at_ns), exit->begun())) {
        case ExitSignalEffect::quit:
          quit();
          break;
        case ExitSignalEffect::hurry:
          exit->hurry();
          break;
        case ExitSignalEffect::nothing:
          break;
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
