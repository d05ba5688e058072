/*
 * Starts a program as a child process for a test, sends its standard error to a temporary file and
 * lets the test poll for the child's exit or for a listening port. The constructor forks and
 * execs. running() reaps the child with a non-blocking waitpid and caches the status, which
 * wait_for_exit, wait_until_accepting and the destructor all consult. free_loopback_port and
 * loopback_address give tests a port to hand to the child and the matching address text.
 */
#include "standin_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarnwick::standin::testing {
namespace {

constexpr auto poll_interval = std::chrono::milliseconds(10);

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool accepts(std::uint16_t port) {
  // One connect attempt, with the socket closed right away; SOCK_CLOEXEC keeps the probe out of
  // any child exec'd meanwhile.
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const sockaddr_in address = loopback(port);
  const bool connected =
      ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

std::filesystem::path unique_stderr_path() {
  static std::atomic<int> counter{0};
  // The pid and the counter keep paths apart between test processes and between objects in one
  // process.
  return std::filesystem::temp_directory_path() /
         ("standin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".stderr");
}

}  // namespace

StandinProcess::StandinProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& extra_env)
    : stderr_path_(unique_stderr_path()) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<std::string> arg_texts{program};
  arg_texts.insert(arg_texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_texts;
  for (char** entry = environ; *entry; ++entry) env_texts.emplace_back(*entry);
  for (const auto& [name, value] : extra_env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  const int stderr_fd =
      ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (stderr_fd < 0) throw std::runtime_error("cannot create " + stderr_path_.string());
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal would never come, so the child
    // quits instead of running orphaned.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(stderr_fd, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(stderr_fd);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

StandinProcess::~StandinProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(stderr_path_, ignored);
}

bool StandinProcess::running() {
  // Once a status is stored the child has been reaped, so waitpid is not called on its pid again.
  if (exit_status_) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs; any other result ends running()
  // and stores the status.
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  exit_status_ = status;
  return false;
}

std::optional<int> StandinProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(poll_interval);
  }
  // running() returns false only after storing exit_status_, so it is set here.
  if (!WIFEXITED(*exit_status_)) return std::nullopt;
  return WEXITSTATUS(*exit_status_);
}

bool StandinProcess::wait_until_accepting(std::uint16_t port, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    // Still running after the connection: the listener is ours, not one that took the port first.
    if (accepts(port)) return running();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll_interval);
  }
  return false;
}

std::string StandinProcess::standard_error() const {
  std::ifstream file(stderr_path_);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::uint16_t free_loopback_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  ::close(socket);
  // Binding to port 0 lets the kernel pick a free port, and closing the socket releases it for the
  // child to bind.
  return ntohs(address.sin_port);
}

std::string loopback_address(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace tarnwick::standin::testing
