/*
 * Turns a coordinator target or URL into the HTTP API base that the desktop calls, and passes
 * reads and writes of the active target through to the home layer. api_base_for_target prefers the
 * API URL environment variable. Without it, it resolves the target to a URL, gives the global
 * target at the default coordinator its fixed API URL, and otherwise derives the base with
 * api_base_from_ws_url. The helpers in the anonymous namespace only trim and slice text.
 */
#include "tarnwick/core/coordinator_address.hpp"

#include <algorithm>

#include "ascii_case.hpp"
#include "tarnwick/home/coordinator_target.hpp"
#include "tarnwick/home/environment.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::core {
namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

// Counts code points, not bytes: "ё" is two bytes but counts as 1. This count is what the length
// test in api_base_from_ws_url uses.
std::size_t character_count(std::string_view text) {
  // UTF-8 continuation bytes do not start a character.
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text after "://" up to the first "/", and of that the part before the first ":".
std::string_view ws_host(std::string_view rest) {
  rest = rest.substr(0, rest.find('/'));
  return rest.substr(0, rest.find(':'));
}

}  // namespace

Result<std::string> api_base_for_target(std::string_view target) {
  if (const auto api_url = home::environment_text(home::kApiUrlVariable)) {
    const std::string_view trimmed = home::trim_white_space(*api_url);
    if (!trimmed.empty()) return std::string(without_trailing_slashes(trimmed));
  }
  auto url = home::target_url(target);
  // A failure from target_url is returned with its own error.
  if (!url) return url;
  // Only the global target whose URL is still the default gets the fixed API URL; a global target
  // pointed elsewhere goes through the WebSocket conversion.
  if (equals_ignoring_ascii_case(home::trim_white_space(target), "global") &&
      *url == home::kDefaultCoordinatorUrl) {
    return home::kDefaultCoordinatorApiUrl;
  }
  return api_base_from_ws_url(*url);
}

std::string api_base_from_ws_url(std::string_view url) {
  const std::string_view trimmed = home::trim_white_space(url);
  // Text of four characters or fewer, empty included, cannot hold a scheme and a host. Such text,
  // and "local" in any case, falls back to the local API base.
  if (character_count(trimmed) <= 4 || equals_ignoring_ascii_case(trimmed, "local")) {
    return home::kLocalApiBase;
  }
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) {
    return std::string(without_trailing_slashes(trimmed));
  }
  if (trimmed.starts_with("ws://")) {
    return "http://" + std::string(ws_host(trimmed.substr(5))) + ":8080";
  }
  if (trimmed.starts_with("wss://")) return "https://" + std::string(ws_host(trimmed.substr(6)));
  // Any other scheme falls back to the local base.
  return home::kLocalApiBase;
}

Result<std::string> read_active_target() { return home::active_target(); }

Result<std::string> read_coordinator_url() { return home::resolve_coordinator_url(); }

Result<void> store_active_target(std::string_view target) {
  // A failed write is returned with "set active target" added to its context.
  return with_context(home::write_active_target(target), "set active target");
}

}  // namespace tarnwick::core
