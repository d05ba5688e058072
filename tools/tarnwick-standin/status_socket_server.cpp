/*
 * Accepts TCP connections on one address and feeds each connection its own stream of newline-ended
 * status lines, one per second, counted from 0 at connect. A single io_context runs the accept
 * loop plus one detached coroutine per connection. All of them share the one line source that
 * run_status_socket holds for as long as io.run lasts.
 */
#include "status_socket_server.hpp"

#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>

namespace tarnwick::standin {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

asio::awaitable<void> feed(tcp::socket socket, const StatusLineSource& lines) {
  asio::steady_timer timer(socket.get_executor());
  auto next = std::chrono::steady_clock::now();
  for (std::uint64_t second = 0;; ++second) {
    const std::string line = lines(second) + "\n";
    const auto [error, written] =
        co_await asio::async_write(socket, asio::buffer(line), asio::as_tuple(asio::use_awaitable));
    if (error) co_return;  // the reader went away
    // The deadline advances from the connect time rather than from the end of each write, so slow
    // writes do not make the seconds drift.
    next += std::chrono::seconds(1);
    timer.expires_at(next);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

asio::awaitable<void> accept_forever(tcp::acceptor& acceptor, const StatusLineSource& lines) {
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    // A failed accept is skipped and the loop keeps listening.
    if (error) continue;
    asio::co_spawn(acceptor.get_executor(), feed(std::move(socket), lines), asio::detached);
  }
}

}  // namespace

int run_status_socket(const ListenAddress& address, StatusLineSource lines) {
  asio::io_context io;
  boost::system::error_code error;
  tcp::resolver resolver(io);
  const auto endpoints = resolver.resolve(address.host, std::to_string(address.port), error);
  tcp::acceptor acceptor(io);
  // Only the first resolved endpoint is used. Each step runs only if the one before left no error,
  // so `error` ends up holding the first failure.
  if (!error && !endpoints.empty()) {
    const tcp::endpoint endpoint = *endpoints.begin();
    if (!acceptor.open(endpoint.protocol(), error) &&
        !acceptor.set_option(tcp::acceptor::reuse_address(true), error) &&
        !acceptor.bind(endpoint, error)) {
      acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
  } else if (!error) {
    error = asio::error::host_not_found;
  }
  if (error) {
    std::fprintf(stderr, "tarnwick node run: cannot listen on %s:%u: %s\n", address.host.c_str(),
                 address.port, error.message().c_str());
    return 1;
  }
  std::fprintf(stderr, "tarnwick node run (stand-in): status lines on %s:%u\n",
               address.host.c_str(), acceptor.local_endpoint().port());
  asio::co_spawn(io, accept_forever(acceptor, lines), asio::detached);
  io.run();
  return 1;
}

}  // namespace tarnwick::standin
