#pragma once

#include <optional>
#include <string>

namespace tarnwick::home {

// The variable's value when it is set and valid UTF-8; otherwise it counts as unset.
std::optional<std::string> environment_text(const char* name);

}  // namespace tarnwick::home
