/*
 * Validates settings values: both functions trim Unicode white space first and reject quotes and
 * control characters, which the settings line form cannot carry.
 */
#include "tarnwick/home/config_checks.hpp"

#include "tarnwick/home/quote.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::home {

std::optional<std::string> check_config_value(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || has_quote_or_control(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

Result<std::string> check_target(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // Checked before the target words, so a text with a quote fails with the general value message.
  if (has_quote_or_control(trimmed)) {
    return std::unexpected(Error::invalid_input(kBadConfigValueText));
  }
  if (trimmed == "global" || trimmed == "local" || trimmed.find("://") != std::string_view::npos) {
    return std::string(trimmed);
  }
  return std::unexpected(Error::invalid_input("invalid target " + quote_text(trimmed) +
                                              ": expected local, global, or a URL"));
}

}  // namespace tarnwick::home
