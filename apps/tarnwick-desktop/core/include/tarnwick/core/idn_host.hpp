#pragma once

#include <optional>
#include <string>

namespace tarnwick::core {

// The ASCII form that libcurl looks a non-ASCII host name up by, with the same libidn2 flags: the
// mapping can turn full-width digits and dots into an IPv4 address. libcurl converts from the
// locale's encoding; the app runs in a UTF-8 one, and in another libcurl refuses the name anyway.
// Nothing when libidn2 refuses the name.
std::optional<std::string> idn_ascii_host(const std::string& host);

}  // namespace tarnwick::core
