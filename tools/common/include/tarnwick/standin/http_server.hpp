#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarnwick/standin/listen_address.hpp"

namespace tarnwick::standin {

// Binds the server to the address (port 0: any free port); the bound port, or none.
std::optional<std::uint16_t> bind_http_server(httplib::Server& server,
                                              const ListenAddress& address);

// Lets pages of `origin` call the server: answers preflights on every path and marks every
// response to that origin as readable by it.
void allow_cross_origin(httplib::Server& server, std::string_view origin);

}  // namespace tarnwick::standin
