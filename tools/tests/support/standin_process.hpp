#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::standin::testing {

// A stand-in started as a real process for one test. It is killed when the object goes away,
// so a failing test leaves nothing running; it also dies with the test process.
class StandinProcess {
 public:
  StandinProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& extra_env = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // The exit code once the process has ended by itself within `timeout`; none otherwise
  // (also when it was ended by a signal).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

  // Whether something accepts TCP connections on 127.0.0.1:port before `timeout`, polling
  // until then; false at once when the process has ended.
  bool wait_until_accepting(std::uint16_t port, std::chrono::milliseconds timeout);

  // What the process wrote to its standard error so far.
  std::string standard_error() const;

 private:
  bool running();

  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  std::filesystem::path stderr_path_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
std::uint16_t free_loopback_port();

// "127.0.0.1:port".
std::string loopback_address(std::uint16_t port);

}  // namespace tarnwick::standin::testing
