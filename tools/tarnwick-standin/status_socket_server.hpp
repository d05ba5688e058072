#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tarnwick/standin/listen_address.hpp"

namespace tarnwick::standin {

// The status line for the n-th second of a connection (n from 0), without its line feed.
using StatusLineSource = std::function<std::string(std::uint64_t second)>;

// Listens on the address and writes one line per second to every connection, until the
// process ends. Returns only when the address cannot be bound: the exit code.
int run_status_socket(const ListenAddress& address, StatusLineSource lines);

}  // namespace tarnwick::standin
