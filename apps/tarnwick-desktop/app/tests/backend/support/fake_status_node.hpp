#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace tarnwick::desktop::testing {

// A loopback TCP listener standing in for the node's status socket. Each accepted connection is
// handed to `serve` (with its socket descriptor) on the listener's thread; the connection is
// closed when `serve` returns.
class FakeStatusNode {
 public:
  using Serve = std::function<void(int connection, int index)>;

  explicit FakeStatusNode(Serve serve);
  ~FakeStatusNode();
  FakeStatusNode(const FakeStatusNode&) = delete;
  FakeStatusNode& operator=(const FakeStatusNode&) = delete;

  // "127.0.0.1:port".
  std::string address() const;
  int connections() const { return connections_.load(); }

 private:
  void accept_loop();

  Serve serve_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Writes all of `bytes`; false once the peer is gone.
bool send_all(int connection, std::string_view bytes);

}  // namespace tarnwick::desktop::testing
