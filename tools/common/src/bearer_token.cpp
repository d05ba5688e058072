/*
 * Pulls a bearer token out of a request's Authorization header, and compares two secrets with
 * libsodium's constant-time memcmp.
 */
#include "tarnwick/standin/bearer_token.hpp"

#include <sodium.h>

namespace tarnwick::standin {

std::optional<std::string> bearer_token(const httplib::Request& request) {
  constexpr std::string_view scheme = "Bearer ";
  const std::string authorization = request.get_header_value("Authorization");
  if (!authorization.starts_with(scheme)) return std::nullopt;
  // The scheme match is case-sensitive and keeps the rest verbatim, so "Bearer " alone gives an
  // empty token.
  return authorization.substr(scheme.size());
}

bool secrets_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Lengths are compared first, so sodium_memcmp only ever sees equal sizes; two empty strings
  // count as equal.
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tarnwick::standin
