/*
 * The services behind the settings commands. Each one loads or stores the node config or the
 * active target and answers with JSON text: "null" for a plain success, a JSON string for text
 * values, the serialized config, or the default RAM figure as a bare number.
 */
#include "tarnwick/desktop/settings_commands.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "tarnwick/core/coordinator_address.hpp"

namespace tarnwick::desktop {
namespace {

// The memory allowance the Settings screen offers before the user picks one, in GiB.
constexpr std::uint64_t kDefaultRamGb = 8;

// The success answer of services that have nothing to return.
constexpr std::string_view kNull = "null";

// Dumps compactly. The replace handler turns invalid UTF-8 into U+FFFD instead of throwing, so a
// stored target always serializes.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Maps a Result<void> to either its error or the text "null".
Result<std::string> null_unless_failed(Result<void> result) {
  if (!result) return std::unexpected(std::move(result).error());
  return std::string(kNull);
}

}  // namespace

Result<std::string> get_config() { return core::serialize_node_config(core::load_node_config()); }

Result<std::string> save_config(const core::NodeConfig& cfg) {
  return null_unless_failed(core::save_node_config(cfg));
}

// Load, change one field, save: every other config field keeps its stored value.
Result<std::string> set_ram_limit(std::uint64_t free_mem_gb) {
  core::NodeConfig config = core::load_node_config();
  config.free_mem_gb = free_mem_gb;
  return null_unless_failed(core::save_node_config(config));
}

// Answers the bare number text "8", which is valid JSON.
Result<std::string> get_default_ram_gb() { return std::to_string(kDefaultRamGb); }

Result<std::string> get_active_target() {
  auto target = core::read_active_target();
  if (!target) return std::unexpected(std::move(target).error());
  return json_text(*target);
}

Result<std::string> set_active_target(const std::string& target) {
  // The check judges the address the proxy would really use, so TARNWICK_API_URL, when set,
  // is what gets checked, not the target text.
  auto base = core::api_base_for_target(target);
  if (!base) return std::unexpected(std::move(base).error());
  // A refusal text means the address was rejected; its text becomes the input error, and nothing
  // is stored.
  if (auto refusal = core::check_coordinator_url(*base)) {
    return std::unexpected(Error::invalid_input(std::move(*refusal)));
  }
  return null_unless_failed(core::store_active_target(target));
}

// Reports the base derived from the stored target, the same derivation set_active_target checks.
Result<std::string> get_api_base() {
  auto target = core::read_active_target();
  if (!target) return std::unexpected(std::move(target).error());
  auto base = core::api_base_for_target(*target);
  if (!base) return std::unexpected(std::move(base).error());
  return json_text(*base);
}

}  // namespace tarnwick::desktop
