#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::standin {

struct ListenAddress {
  std::string host;
  std::uint16_t port = 0;
};

// "host:port" or "[v6]:port"; the port is decimal 0 to 65535 (0 asks for a free one).
std::optional<ListenAddress> parse_listen_address(std::string_view text);

}  // namespace tarnwick::standin
