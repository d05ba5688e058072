#pragma once

#include <string>
#include <string_view>

namespace tarnwick::core {

// Only A–Z change; other bytes, UTF-8 included, stay as they are.
std::string ascii_lowercase(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace tarnwick::core
