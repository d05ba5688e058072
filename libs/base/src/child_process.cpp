#include "tarnwick/base/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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
#include <cstdlib>
#include <cstring>
#include <expected>
#include <ranges>
#include <string_view>
#include <tuple>

#include "inherited_descriptors.hpp"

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

// Where exec looks for `program`, in order: the path itself when it names a folder, else each
// folder of PATH, as execvp searches them. Worked out before the fork, since the child may only
// make system calls.
std::vector<std::string> exec_candidates(const std::string& program) {
  if (program.contains('/')) return {program};
  const char* path = std::getenv("PATH");
  const std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (const auto folder : std::views::split(folders, ':')) {
    const std::string_view name(folder.begin(), folder.end());
    // An empty entry is the current folder.
    candidates.push_back(name.empty() ? program : std::string(name) + "/" + program);
  }
  return candidates;
}

// Tells the parent why the child could not start, and ends the child.
[[noreturn]] void fail_start(int report_fd, int failure) {
  while (write(report_fd, &failure, sizeof failure) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// The forked child, up to exec: only async-signal-safe calls from here on. A failure is reported
// to the parent as the errno value through `report_fd`, which exec closes on success.
[[noreturn]] void exec_child(const std::vector<char*>& candidates, char* const* argv,
                             char* const* envp, pid_t parent, int descriptor_limit, int report_fd) {
  // The node and the local server must not outlive the app, however it ends: the kernel asks the
  // child to stop when its parent is gone. Checked afterwards, in case the parent has already gone.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail_start(report_fd, errno);
  if (getppid() != parent) _exit(127);
  // The app's handlers must not run in the child, and a blocked mask or an ignored SIGPIPE would
  // survive exec: the child starts with default handling and nothing blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL &&
        (current.sa_handler != SIG_IGN || signal_number == SIGPIPE)) {
      sigaction(signal_number, &default_action, nullptr);
    }
  }
  sigset_t nothing;
  sigemptyset(&nothing);
  sigprocmask(SIG_SETMASK, &nothing, nullptr);
  inherited_descriptors::mark_close_on_exec(descriptor_limit);

  // As execvp: a folder that denies access does not end the search, but is reported when no
  // other folder has the program.
  int failure = ENOENT;
  bool denied = false;
  for (char* candidate : candidates) {
    if (candidate == nullptr) break;
    execve(candidate, argv, envp);
    failure = errno;
    if (failure == EACCES) {
      denied = true;
    } else if (failure != ENOENT && failure != ENOTDIR && failure != ESTALE) {
      fail_start(report_fd, failure);
    }
  }
  fail_start(report_fd, denied ? EACCES : failure);
}

// Starts the child; gives its id or the errno value of the failure.
std::expected<pid_t, int> fork_and_exec(std::vector<std::string>& candidate_texts,
                                        char* const* argv, char* const* envp) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno);
  const std::vector<char*> candidates = c_string_list(candidate_texts);
  const pid_t parent = getpid();
  const int descriptor_limit = inherited_descriptors::limit();
  // No handler of the app may run in the child before it has reset them.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = fork();
  if (pid == 0) exec_child(candidates, argv, envp, parent, descriptor_limit, report[1]);
  const int fork_failure = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return std::unexpected(fork_failure);
  }
  int child_failure = 0;
  ssize_t got = 0;
  while ((got = read(report[0], &child_failure, sizeof child_failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_failure)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(child_failure);
  }
  return pid;
}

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
// because Asio makes a watched descriptor non-blocking and closes it when done. It asks for no
// flag, which kernels before 5.10 would refuse.
asio::awaitable<Result<void>> ended_or_deadline(int pid,
                                                std::optional<Clock::time_point> deadline) {
  const auto executor = co_await asio::this_coro::executor;
  const int watch_fd = pidfd_open(pid, 0);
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
  std::vector<std::string> candidates = exec_candidates(program);
  const std::vector<char*> argv = c_string_list(argv_texts);
  const std::vector<char*> envp = c_string_list(env_texts);

  const std::expected<pid_t, int> started =
      program.empty() ? std::unexpected(ENOENT)
                      : fork_and_exec(candidates, argv.data(), envp.data());
  // An extra variable may carry a secret (the local server's access token): leave no copy behind.
  for (std::string& entry : env_texts) explicit_bzero(entry.data(), entry.size());
  if (!started) return std::unexpected(Error::from_errno(started.error()));
  const pid_t pid = *started;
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

ChildKillSwitch::~ChildKillSwitch() {
  if (pidfd_ >= 0) close(pidfd_);
}

void ChildKillSwitch::fire() const noexcept { pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0); }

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

Result<ChildKillSwitch> ChildProcess::kill_switch() const {
  if (pidfd_ < 0) return std::unexpected(Error::from_errno(ESRCH));
  const int copy = fcntl(pidfd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(Error::from_errno(errno));
  return ChildKillSwitch(copy);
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
