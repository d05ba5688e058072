/*
 * Chooses the coordinator URL. A usable TARNWICK_URL wins. Otherwise the active target from the
 * shared file is mapped: "local" to the loopback URL, "global" to an override or the default, and
 * any other text is taken as the URL.
 */
#include "tarnwick/home/coordinator_target.hpp"

#include <optional>

#include "tarnwick/home/config_checks.hpp"
#include "tarnwick/home/environment.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::home {
namespace {

// A variable that is set, valid UTF-8 and passes check_config_value, trimmed.
std::optional<std::string> usable_environment_value(const char* name) {
  const auto value = environment_text(name);
  // Values that are empty, only white space, or hold quotes or control characters count as unset,
  // so the next source is tried.
  return value ? check_config_value(*value) : std::nullopt;
}

Result<std::string> global_url() {
  if (auto value = usable_environment_value(kGlobalUrlVariable)) return *value;
  // The shared file is read only when the variable is unusable, so an unreadable file does not
  // matter while TARNWICK_GLOBAL_URL is usable.
  auto entries = read_shared_config();
  if (!entries) return std::unexpected(std::move(entries).error());
  if (const auto it = entries->find("global_url"); it != entries->end()) {
    if (auto value = check_config_value(it->second)) return *value;
  }
  return kDefaultCoordinatorUrl;
}

}  // namespace

Result<std::string> target_url(std::string_view target) {
  const std::string_view trimmed = trim_white_space(target);
  if (trimmed == "local") return kLocalCoordinatorUrl;
  if (trimmed == "global") return global_url();
  return std::string(trimmed);
}

Result<std::string> resolve_coordinator_url() {
  if (auto value = usable_environment_value(kCoordinatorUrlVariable)) return *value;
  auto target = active_target();
  if (!target) return std::unexpected(std::move(target).error());
  return target_url(*target);
}

}  // namespace tarnwick::home
