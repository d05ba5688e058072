#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"
#include "tarnwick/home/config_map.hpp"

namespace tarnwick::core {

// The provider node's settings; an absent field is not set.
struct NodeConfig {
  std::optional<std::string> coordinator = std::nullopt;
  std::optional<std::string> payout = std::nullopt;
  std::optional<std::uint64_t> free_mem_gb = std::nullopt;
  std::optional<std::string> city = std::nullopt;
  std::optional<std::string> status_socket = std::nullopt;

  bool operator==(const NodeConfig&) const = default;
};

// First line of the provider-node settings file (67 bytes with its line feed).
inline constexpr char kNodeConfigHeader[] =
    "# Tarnwick provider-node config \u2014 managed by `tarnwick node up`.";

// `config.toml` in the node folder.
std::filesystem::path node_config_path();

// The file's entries. Unlike the shared file, a "[" line hides nothing and single quotes stay.
home::ConfigMap parse_node_config(std::string_view text);

// The record from the settings file; a file that cannot be read gives every field absent.
NodeConfig load_node_config();

// Writes the record's fields into the settings file and keeps its other keys.
Result<void> save_node_config(const NodeConfig& config);

// The record as one compact JSON object, every field present (null when absent).
std::string serialize_node_config(const NodeConfig& config);

// The record from its JSON form: an object whose five keys may be missing or null, or an array
// of exactly the five values in declared order. Other keys are skipped.
Result<NodeConfig> read_node_config(const nlohmann::json& value);

}  // namespace tarnwick::core
