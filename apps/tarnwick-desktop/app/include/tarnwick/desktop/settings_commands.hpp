#pragma once

#include <cstdint>
#include <string>

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/node_config.hpp"

// Command bodies; each success is the answer as JSON text.
namespace tarnwick::desktop {

Result<std::string> get_config();
Result<std::string> save_config(const core::NodeConfig& cfg);
Result<std::string> set_ram_limit(std::uint64_t free_mem_gb);
Result<std::string> get_default_ram_gb();
Result<std::string> get_active_target();
Result<std::string> set_active_target(const std::string& target);
Result<std::string> get_api_base();

}  // namespace tarnwick::desktop
