#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::standin {

// The token of the request's "Authorization: Bearer <token>" header, if it has that form.
std::optional<std::string> bearer_token(const httplib::Request& request);

// Compares two secrets in time that does not depend on where they differ.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace tarnwick::standin
