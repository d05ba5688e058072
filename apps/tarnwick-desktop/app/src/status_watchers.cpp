#include "tarnwick/desktop/status_watchers.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <optional>
#include <string>

#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/desktop/status_line_reader.hpp"
#include "tarnwick/desktop/status_publishing.hpp"
#include "tarnwick/desktop/tray.hpp"

namespace tarnwick::desktop {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  boost::system::error_code ignored;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

// "host:port" split at its last colon; "[v6]:port" loses its brackets.
std::optional<std::pair<std::string, std::string>> split_address(const std::string& address) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return std::pair(std::move(host), address.substr(colon + 1));
}

// The endpoint of an address given as an IP literal and a port number; the usual status address
// is one, and the watcher retries every half second, so it skips the resolver's thread for them.
std::optional<tcp::endpoint> literal_endpoint(const std::string& host, const std::string& port) {
  boost::system::error_code failure;
  const auto ip = asio::ip::make_address(host, failure);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (failure || error != std::errc{} || end != port.data() + port.size() || number > 65535) {
    return std::nullopt;
  }
  return tcp::endpoint(ip, static_cast<unsigned short>(number));
}

// A socket connected to the address (each resolved address tried in turn), or nothing.
asio::awaitable<std::optional<tcp::socket>> connect_to(const std::string& address) {
  const auto parts = split_address(address);
  if (!parts) co_return std::nullopt;
  const auto executor = co_await asio::this_coro::executor;
  boost::system::error_code failure;
  if (const auto endpoint = literal_endpoint(parts->first, parts->second)) {
    tcp::socket socket(executor);
    co_await socket.async_connect(*endpoint, asio::redirect_error(asio::use_awaitable, failure));
    if (failure) co_return std::nullopt;
    co_return std::optional(std::move(socket));
  }
  tcp::resolver resolver(executor);
  const auto endpoints = co_await resolver.async_resolve(
      parts->first, parts->second, asio::redirect_error(asio::use_awaitable, failure));
  if (failure) co_return std::nullopt;
  tcp::socket socket(executor);
  co_await asio::async_connect(socket, endpoints,
                               asio::redirect_error(asio::use_awaitable, failure));
  if (failure) co_return std::nullopt;
  co_return std::optional(std::move(socket));
}

void apply_line(shell::Shell& shell, StatusCell& cell, const std::string& line) {
  // A line that is no status record is dropped; the connection stays.
  if (auto record = core::parse_status_line(line))
    apply_node_status(shell, cell, std::move(*record));
}

// Applies every line of one connection until it ends or fails.
asio::awaitable<void> read_status_lines(shell::Shell& shell, StatusCell& cell,
                                        tcp::socket& socket) {
  StatusLineReader reader(kMaxStatusLineBytes);
  std::array<char, kStatusReadBufferBytes> buffer;
  for (;;) {
    boost::system::error_code failure;
    const std::size_t read = co_await socket.async_read_some(
        asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, failure));
    if (failure) {
      // Only a clean end delivers an unfinished last line.
      if (failure == asio::error::eof) {
        if (const auto last = reader.finish(); last && *last) apply_line(shell, cell, **last);
      }
      co_return;
    }
    auto fed = reader.feed(std::string_view(buffer.data(), read));
    for (const std::string& line : fed.lines) apply_line(shell, cell, line);
    if (fed.failed) co_return;
  }
}

}  // namespace

void apply_node_status(shell::Shell& shell, StatusCell& cell, core::NodeStatusSnapshot record) {
  shell.set_tray_status(tray_status_line(record));
  publish_status(shell, cell, std::move(record));
}

asio::awaitable<void> watch_node_status(shell::Shell& shell, std::shared_ptr<NodeHolder> node,
                                        std::shared_ptr<StatusCell> cell) {
  const std::string address = (co_await node->lock())->status_socket;
  for (;;) {
    auto socket = co_await connect_to(address);
    if (socket) {
      co_await read_status_lines(shell, *cell, *socket);
      socket->close();
      apply_node_status(shell, *cell, offline_status());
    }
    // Also after an ended connection: a peer that accepts and closes at once would otherwise
    // keep this loop publishing offline records as fast as it can.
    co_await sleep_for(kStatusReconnectDelay);
  }
}

asio::awaitable<void> watch_node_child(shell::Shell& shell, std::shared_ptr<NodeHolder> node,
                                       std::shared_ptr<StatusCell> cell) {
  for (;;) {
    co_await sleep_for(kChildCheckPeriod);
    const bool ended = core::reap_node(*co_await node->lock());
    if (ended) {
      spdlog::warn("node child exited unexpectedly; marking offline");
      publish_status(shell, *cell, offline_status());
    }
  }
}

}  // namespace tarnwick::desktop
