#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// A request as the server read it off the wire.
struct ReceivedRequest {
  std::string method;
  std::string target;  // as sent: a path, or an absolute URL when sent to a proxy
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (any case), if there is one.
  std::optional<std::string> header(std::string_view name) const;
};

// What the server does with one request. It always closes the connection afterwards.
struct ScriptedAnswer {
  std::string head;  // status line and header lines, each ending in "\r\n"; the blank line is added
  std::string body;
  bool stall_before_head = false;          // read the request, then send nothing
  std::optional<std::size_t> stall_after;  // send the head and this many body bytes, then stall
  bool close_at_stall = false;             // close the connection where it would stall

  // A complete answer; the body's length is declared unless `declare_length` is false, in which
  // case the body ends when the connection closes.
  static ScriptedAnswer reply(int status, std::string body = {}, bool declare_length = true,
                              std::vector<std::string> extra_headers = {});
};

// An HTTP/1.1 server on 127.0.0.1 with a port of its own, one thread per connection. It records
// every request and answers each with what the script gives. Stalled connections are held open
// until the server is destroyed.
class LoopbackHttpServer {
 public:
  using Script = std::function<ScriptedAnswer(const ReceivedRequest&)>;

  explicit LoopbackHttpServer(Script script);
  explicit LoopbackHttpServer(ScriptedAnswer answer);  // the same answer to every request
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;

  std::vector<ReceivedRequest> requests() const;
  // Waits (up to a generous limit) until `count` requests have arrived; false if they did not.
  bool wait_for_requests(std::size_t count) const;

 private:
  void accept_loop();
  void serve(int connection);
  // Sleeps until the server stops.
  void stall();

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;                  // guarded by mutex_
  std::vector<ReceivedRequest> received_;  // guarded by mutex_
  std::vector<int> connections_;           // guarded by mutex_; open sockets, shut down on stop
  std::vector<std::thread> workers_;       // guarded by mutex_
  std::thread acceptor_;
};

// A loopback port with nothing listening on it, so that a connection there is refused.
std::uint16_t closed_loopback_port();

}  // namespace tarnwick::testing
