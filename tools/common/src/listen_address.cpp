#include "tarnwick/standin/listen_address.hpp"

#include <charconv>

namespace tarnwick::standin {

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  // Splitting at the last colon keeps an IPv6 host whole: "[::1]:80" gives "[::1]", and the
  // brackets are stripped below.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || port_text.empty()) return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(port_text.begin(), port_text.end(), port);
  // A sign, a value over 65535 or trailing text such as "80x" all fail here.
  if (error != std::errc{} || end != port_text.end()) return std::nullopt;
  return ListenAddress{std::string(host), port};
}

}  // namespace tarnwick::standin
