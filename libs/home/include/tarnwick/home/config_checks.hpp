#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

inline constexpr char kBadConfigValueText[] =
    "config values must not contain quotes or control characters";

// The trimmed text, or nothing when it is empty or holds a quote or control character.
std::optional<std::string> check_config_value(std::string_view text);

// The trimmed text when it is "local", "global" or holds "://"; an invalid-input error
// otherwise.
Result<std::string> check_target(std::string_view text);

}  // namespace tarnwick::home
