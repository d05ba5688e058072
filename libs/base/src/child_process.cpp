#include "tarnwick/base/child_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <tuple>

extern char** environ;

namespace tarnwick {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

Error asio_error(const boost::system::error_code& code) {
  return Error::system(std::error_code(code.value(), std::system_category()));
}

// exec cannot carry a NUL, and a variable name cannot hold "="; refuse rather than cut short.
bool can_pass(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& extra_env) {
  const auto no_nul = [](std::string_view text) { return !text.contains('\0'); };
  return no_nul(program) && std::ranges::all_of(args, no_nul) &&
         std::ranges::all_of(extra_env, [&](const auto& variable) {
           const auto& [name, value] = variable;
           return !name.empty() && !name.contains('=') && no_nul(name) && no_nul(value);
         });
}

std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra_env) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : extra_env) {
    std::erase_if(entries, [&name](const std::string& entry) {
      return entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=';
    });
    entries.push_back(name + "=" + value);
  }
  return entries;
}

std::vector<char*> c_string_list(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// A blocked signal mask and ignored signals survive exec. Whichever thread spawns, the child starts
// with nothing blocked and the default SIGPIPE, so that it can be stopped and piped normally.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Not every library opens its descriptors with close-on-exec (Asio's sockets do not), so the child
// closes everything above the standard streams; otherwise it would hold the app's connections
// and listeners open.
class StandardStreamsOnly {
 public:
  StandardStreamsOnly() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  StandardStreamsOnly(const StandardStreamsOnly&) = delete;
  StandardStreamsOnly& operator=(const StandardStreamsOnly&) = delete;
  ~StandardStreamsOnly() { posix_spawn_file_actions_destroy(&actions_); }

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int exit_code_of(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Blocks until the process behind `pidfd` has ended and collects it.
void reap(int pidfd) {
  siginfo_t info{};
  while (waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0 && errno == EINTR) {
  }
}

// Suspends until the process `pid` ends or `deadline` passes. The watch uses a pidfd of its own,
// because Asio makes a watched descriptor non-blocking and closes it when done.
asio::awaitable<Result<void>> ended_or_deadline(int pid,
                                                std::optional<Clock::time_point> deadline) {
  const auto executor = co_await asio::this_coro::executor;
  const int watch_fd = pidfd_open(pid, PIDFD_NONBLOCK);
  if (watch_fd < 0) co_return std::unexpected(Error::from_errno(errno));
  asio::posix::stream_descriptor watch(executor);
  boost::system::error_code code;
  if (watch.assign(watch_fd, code)) {
    close(watch_fd);
    co_return std::unexpected(asio_error(code));
  }

  if (!deadline) {
    std::tie(code) = co_await watch.async_wait(asio::posix::stream_descriptor::wait_read,
                                               asio::as_tuple(asio::use_awaitable));
  } else {
    asio::steady_timer timer(executor, *deadline);
    const auto [order, ended_code, timer_code] =
        co_await asio::experimental::make_parallel_group(
            watch.async_wait(asio::posix::stream_descriptor::wait_read, asio::deferred),
            timer.async_wait(asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    code = order[0] == 0 ? ended_code : timer_code;
  }
  if (code) co_return std::unexpected(asio_error(code));
  co_return Result<void>();
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& extra_env) {
  if (!can_pass(program, args, extra_env)) return std::unexpected(Error::from_errno(EINVAL));

  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = child_environment(extra_env);
  const std::vector<char*> argv = c_string_list(argv_texts);
  const std::vector<char*> envp = c_string_list(env_texts);
  const SpawnAttributes attributes;
  const StandardStreamsOnly file_actions;

  // glibc's posix_spawnp runs exec in a vfork-style child and reports its failure (missing,
  // not executable, bad format) here instead of starting a child that exits with 127.
  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, program.c_str(), file_actions.get(), attributes.get(),
                                   argv.data(), envp.data());
  // An extra variable may carry a secret (the local server's access token): leave no copy behind.
  for (std::string& entry : env_texts) explicit_bzero(entry.data(), entry.size());
  if (failure != 0) return std::unexpected(Error::from_errno(failure));
  // The pid cannot be reused before this process reaps it, so opening the pidfd now is safe.
  const int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) {
    const int open_failure = errno;
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(Error::from_errno(open_failure));
  }
  return ChildProcess(pid, pidfd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

std::optional<std::uint32_t> ChildProcess::id() const {
  if (pidfd_ < 0) return std::nullopt;
  return static_cast<std::uint32_t>(pid_);
}

Result<std::optional<int>> ChildProcess::try_wait() {
  if (exit_code_) return exit_code_;
  siginfo_t info{};
  if (waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0) {
    return std::unexpected(Error::from_errno(errno));
  }
  if (info.si_pid == 0) return std::nullopt;  // still running
  collect(exit_code_of(info));
  return exit_code_;
}

boost::asio::awaitable<Result<int>> ChildProcess::wait() {
  auto ended = co_await wait_for_end(std::nullopt);
  if (!ended) co_return std::unexpected(std::move(ended).error());
  co_return **ended;
}

boost::asio::awaitable<Result<std::optional<int>>> ChildProcess::wait_until(
    Clock::time_point deadline) {
  return wait_for_end(deadline);
}

boost::asio::awaitable<Result<std::optional<int>>> ChildProcess::wait_for_end(
    std::optional<Clock::time_point> deadline) {
  for (;;) {
    auto status = try_wait();
    if (!status || *status) co_return status;
    if (deadline && Clock::now() >= *deadline) co_return std::nullopt;
    if (auto woken = co_await ended_or_deadline(pid_, deadline); !woken) {
      co_return std::unexpected(std::move(woken).error());
    }
  }
}

Result<void> ChildProcess::kill() {
  if (exit_code_) return {};
  if (pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0) != 0) {
    return std::unexpected(Error::from_errno(errno));
  }
  return {};
}

void ChildProcess::kill_and_reap() noexcept {
  if (pidfd_ < 0) return;
  // Fails harmlessly when the child has already ended; SIGKILL cannot be caught, so the reap
  // that follows waits only for the kernel to tear the process down.
  pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
  reap(pidfd_);
  close(pidfd_);
  pidfd_ = -1;
}

void ChildProcess::collect(int exit_code) {
  exit_code_ = exit_code;
  close(pidfd_);
  pidfd_ = -1;
}

}  // namespace tarnwick
