#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::core {

// Whether every byte of `text` is ASCII: such a host name needs no mapping.
bool is_ascii(std::string_view text);

// The ASCII form of a non-ASCII host name, mapped with the libidn2 flags that libcurl uses; the
// mapping can turn full-width digits and dots into an IPv4 address. The address check judges
// this form and the HTTP client hands it to libcurl, which would otherwise convert the name
// through the locale's encoding (and fail in a non-UTF-8 one), so both agree in every locale.
// Nothing when libidn2 refuses the name.
std::optional<std::string> idn_ascii_host(const std::string& host);

}  // namespace tarnwick::core
