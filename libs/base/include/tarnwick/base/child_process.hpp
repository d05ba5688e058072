#pragma once

// Platform layer for child processes. Linux: fork and exec, with a failed exec reported to the
// parent through a close-on-exec pipe and the parent-death signal set in between, plus a pidfd that
// Asio watches for the child's end and that waitid(P_PIDFD) reaps, so no thread ever blocks on a
// running child. A Windows layer would use CreateProcessW with a merged environment block, wait on
// the process handle with an object_handle, read the code with GetExitCodeProcess and end the child
// with TerminateProcess(handle, 1).

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/base/error.hpp"

namespace tarnwick {

// Ends one child by force from any thread, whoever owns the child by then. It holds a pidfd of its
// own: once the child's end has been collected, firing reaches no process at all.
class ChildKillSwitch {
 public:
  explicit ChildKillSwitch(int pidfd) : pidfd_(pidfd) {}
  ChildKillSwitch(ChildKillSwitch&& other) noexcept : pidfd_(std::exchange(other.pidfd_, -1)) {}
  ChildKillSwitch& operator=(ChildKillSwitch&&) = delete;
  ~ChildKillSwitch();

  // SIGKILL; a child that has already ended is left alone.
  void fire() const noexcept;

 private:
  int pidfd_;
};

// A started child process that is never left behind: dropping one that still runs kills and reaps
// it, and it gets SIGTERM when the thread that started it ends (with the app, however the app
// ends), so start children from a thread that lives as long as the app. Not thread-safe; one owner
// uses it at a time. SIGCHLD must not be set to SIG_IGN, since the
// kernel would then reap children itself and their exit codes would be lost.
class ChildProcess {
 public:
  // Starts `program` (a path, or a bare name looked up on PATH) with `args`, the parent's
  // environment plus `extra_env` (same name replaces), current folder and standard streams. A start
  // failure is the system's error (kind system, its code and text).
  static Result<ChildProcess> spawn(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<std::pair<std::string, std::string>>& extra_env = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  // A child still running is killed (SIGKILL) and reaped. Reaping after SIGKILL waits only for
  // the kernel to tear the process down, which does not depend on the child's cooperation.
  ~ChildProcess();

  // The process id; nothing once its end has been collected.
  std::optional<std::uint32_t> id() const;
  // Without waiting: the exit code once ended, else nothing. The exit code is the child's exit
  // status, or 128 + the signal number when a signal ended it.
  Result<std::optional<int>> try_wait();
  // Suspends until the child ends; never blocks a thread.
  boost::asio::awaitable<Result<int>> wait();
  // As wait(), but gives nothing once `deadline` passes with the child still running.
  boost::asio::awaitable<Result<std::optional<int>>> wait_until(
      std::chrono::steady_clock::time_point deadline);
  // Forced end (SIGKILL). Succeeds without effect once the end has been collected.
  Result<void> kill();
  // A switch that ends this child by force from another thread; fails once the end has been
  // collected.
  Result<ChildKillSwitch> kill_switch() const;

 private:
  ChildProcess(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

  boost::asio::awaitable<Result<std::optional<int>>> wait_for_end(
      std::optional<std::chrono::steady_clock::time_point> deadline);
  void kill_and_reap() noexcept;
  void collect(int exit_code);

  int pid_ = 0;
  int pidfd_ = -1;  // open until the end has been collected
  std::optional<int> exit_code_;
};

}  // namespace tarnwick
