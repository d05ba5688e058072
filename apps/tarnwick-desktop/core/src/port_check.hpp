#pragma once

#include <string_view>
#include <system_error>

#include "tarnwick/base/error.hpp"

namespace tarnwick::core::detail {

// Opens a TCP listener on `addr` ("ip:port", IPv6 in brackets) and closes it at once: the
// address was free a moment ago. On failure, the error carries the failure's kind as text.
Result<void> check_port_free(std::string_view addr);

// Short lower-case description of the kind of an I/O failure, such as "address in use".
std::string_view io_error_kind_text(std::error_code code);

}  // namespace tarnwick::core::detail
