#include "loopback_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

// A request head longer than 2^20 bytes without its blank line ends the read.
constexpr std::size_t kMaxHeadBytes = 1 << 20;

// Any status not listed, 400 for one, gets the generic phrase "Status".
std::string reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Port 0 lets the kernel choose; getsockname then writes the chosen port back into `address`. The
// socket is closed before throwing on failure.
int loopback_socket(sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  return fd;
}

// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Partial sends loop until
// every byte is out, and EINTR is retried.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Appends what arrives to `buffer`; false when the peer closed or the read failed.
bool receive_more(int fd, std::string& buffer) {
  // One recv per call, retried only on EINTR.
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

// Reads until the blank line, then splits the head. The first line gives method and target, so
// "POST /v1/c HTTP/1.1" gives POST and /v1/c. Each other line splits at its first colon, with
// leading spaces dropped from the value. The body starts with whatever arrived after the head and
// is read until Content-Length bytes are in; without that header it is only what came with the
// head.
std::optional<ReceivedRequest> read_request(int fd) {
  std::string buffer;
  std::size_t head_end = std::string::npos;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeadBytes || !receive_more(fd, buffer)) return std::nullopt;
  }
  ReceivedRequest request;
  // Keeping the last header line's CRLF lets every line, the last included, be found by its
  // terminator.
  const std::string_view head = std::string_view(buffer).substr(0, head_end + 2);
  std::size_t line_start = 0;
  bool first = true;
  while (line_start < head.size()) {
    const std::size_t line_end = head.find("\r\n", line_start);
    const std::string_view line = head.substr(line_start, line_end - line_start);
    line_start = line_end + 2;
    if (first) {
      first = false;
      const std::size_t space = line.find(' ');
      request.method = line.substr(0, space);
      const std::string_view rest = line.substr(space + 1);
      request.target = rest.substr(0, rest.find(' '));
      continue;
    }
    const std::size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  std::size_t length = 0;
  if (const auto declared = request.header("Content-Length")) length = std::stoul(*declared);
  request.body = buffer.substr(head_end + 4);
  while (request.body.size() < length) {
    if (!receive_more(fd, request.body)) return std::nullopt;
  }
  return request;
}

}  // namespace

// Matches names without regard to case and returns the first one; equal lengths are checked first
// so the comparison covers the whole name.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), key.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

// Builds the head without its closing blank line, which serve adds. "Connection: close" lets a
// body without Content-Length end at the close.
ScriptedAnswer ScriptedAnswer::reply(int status, std::string body, bool declare_length,
                                     std::vector<std::string> extra_headers) {
  ScriptedAnswer answer;
  answer.head = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
  answer.head += "Connection: close\r\n";
  if (declare_length) answer.head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& header : extra_headers) answer.head += header + "\r\n";
  answer.body = std::move(body);
  return answer;
}

// Gives the same answer to every request.
LoopbackHttpServer::LoopbackHttpServer(ScriptedAnswer answer)
    : LoopbackHttpServer([answer = std::move(answer)](const ReceivedRequest&) { return answer; }) {}

// The acceptor starts last, once the listener and port_ are set.
LoopbackHttpServer::LoopbackHttpServer(Script script) : script_(std::move(script)) {
  sockaddr_in address{};
  listener_ = loopback_socket(address);
  if (::listen(listener_, 128) != 0) {
    ::close(listener_);
    throw std::runtime_error("listen failed");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// stopping_ is set and open connections are shut down under the lock, so the acceptor can start no
// more workers. The notify wakes stall(), and shutting the listener down makes accept4 return. The
// acceptor is joined before workers_ is taken, so that list is complete.
LoopbackHttpServer::~LoopbackHttpServer() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Wakes every worker blocked in a read or a stall.
    for (const int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  changed_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// True once `count` requests have arrived, false after 30 seconds without.
bool LoopbackHttpServer::wait_for_requests(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return received_.size() >= count; });
}

// After each accept, stopping_ is checked under the lock, and a connection accepted during
// shutdown is closed at once. A failed accept is simply retried.
void LoopbackHttpServer::accept_loop() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (connection >= 0) ::close(connection);
      return;
    }
    if (connection < 0) continue;
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

// The request is recorded and announced before the answer is computed, so tests see it even when
// the answer stalls. With close_at_stall the connection is closed instead of stalling. With
// stall_after only that many body bytes are sent first. A request that cannot be read is not
// recorded.
void LoopbackHttpServer::serve(int connection) {
  if (auto request = read_request(connection)) {
    {
      std::lock_guard lock(mutex_);
      received_.push_back(*request);
    }
    changed_.notify_all();
    const ScriptedAnswer answer = script_(*request);
    const auto stall_or_close = [&] {
      if (!answer.close_at_stall) stall();
    };
    if (answer.stall_before_head) {
      stall_or_close();
    } else if (send_all(connection, answer.head + "\r\n")) {
      if (answer.stall_after) {
        send_all(connection, std::string_view(answer.body).substr(0, *answer.stall_after));
        stall_or_close();
      } else {
        send_all(connection, answer.body);
      }
    }
  }
  std::lock_guard lock(mutex_);
  std::erase(connections_, connection);
  ::close(connection);
}

// Blocks until the destructor sets stopping_.
void LoopbackHttpServer::stall() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_; });
}

// Binds a socket and closes it again, returning a port that nothing listens on.
std::uint16_t closed_loopback_port() {
  sockaddr_in address{};
  const int fd = loopback_socket(address);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace tarnwick::testing
