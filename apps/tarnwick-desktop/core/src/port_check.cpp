/*
 * Tests whether a TCP address can be listened on, and turns errno-style error codes into short
 * descriptions. check_port_free parses "ip:port", then opens, configures, binds and listens on a
 * Boost.Asio acceptor, which closes when the function returns. Callers use io_error_kind_text to
 * describe why the probe failed.
 */
#include "port_check.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tarnwick::core::detail {

namespace {

namespace asio = boost::asio;

std::optional<asio::ip::tcp::endpoint> parse_endpoint(std::string_view addr) {
  // Splitting at the last colon keeps an IPv6 address whole: "[::1]:8080" gives host "::1" and
  // port 8080.
  const std::size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = addr.substr(0, colon);
  const std::string_view port_text = addr.substr(colon + 1);
  // Brackets are stripped only when both are present.
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);

  std::uint16_t port = 0;
  const auto [end, parse_error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // Parsing into 16 bits rejects an empty port, ports above 65535, signs and trailing text such as
  // "80x".
  if (port_text.empty() || parse_error != std::errc() ||
      end != port_text.data() + port_text.size()) {
    return std::nullopt;
  }
  boost::system::error_code error;
  // Only numeric addresses parse; a name such as "localhost" fails, and the whole address is
  // refused.
  const auto address = asio::ip::make_address(std::string(host), error);
  if (error) return std::nullopt;
  return asio::ip::tcp::endpoint(address, port);
}

}  // namespace

std::string_view io_error_kind_text(std::error_code code) {
  // Only the system and generic categories carry errno values; any other category gets the
  // fallback text.
  if (code.category() != std::system_category() && code.category() != std::generic_category()) {
    return "uncategorized error";
  }
  switch (code.value()) {
    case EADDRINUSE:
      return "address in use";
    case EADDRNOTAVAIL:
      return "address not available";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EINVAL:
      return "invalid input parameter";
    case ENOMEM:
    case ENOBUFS:
      return "out of memory";
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
      return "unsupported";
    case ENETUNREACH:
      return "network unreachable";
    case ENETDOWN:
      return "network down";
    case EINTR:
      return "operation interrupted";
    default:
      return "uncategorized error";
  }
}

Result<void> check_port_free(std::string_view addr) {
  const auto endpoint = parse_endpoint(addr);
  // An address that does not parse reports EINVAL, which io_error_kind_text shows as "invalid
  // input parameter".
  if (!endpoint) return std::unexpected(Error::from_errno(EINVAL));

  asio::io_context io;
  asio::ip::tcp::acceptor listener(io);
  boost::system::error_code error;
  // Like a real server: reuse the address, so that a port lingering in TIME_WAIT counts as free.
  listener.open(endpoint->protocol(), error);
  // Each step runs only if the earlier ones left no error, so error holds the first failure.
  if (!error) listener.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) listener.bind(*endpoint, error);
  if (!error) listener.listen(asio::socket_base::max_listen_connections, error);
  // The Boost error value is passed on as an errno value for io_error_kind_text to describe.
  if (error) return std::unexpected(Error::from_errno(error.value()));
  return {};
}

}  // namespace tarnwick::core::detail
