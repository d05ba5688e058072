/*
 * Reads an environment variable and treats a value that is not valid UTF-8 like an unset one.
 */
#include "tarnwick/home/environment.hpp"

#include <cstdlib>

#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace tarnwick::home
