/*
 * Loads, saves and converts the node's settings, kept in config.toml in the node folder. Loading
 * parses the file into a key/value map and picks out five known keys; a missing or unreadable file
 * gives an empty config. Saving reads the same map back first and overwrites or erases only those
 * five keys. It then writes the whole map under the node header, so other keys survive.
 * serialize_node_config and read_node_config convert to and from JSON, using the same five field
 * names.
 */
#include "tarnwick/core/node_config.hpp"

#include <charconv>

#include "json_write.hpp"
#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/home/config_checks.hpp"
#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/home_dirs.hpp"

namespace tarnwick::core {

namespace {

// The same syntax is passed to parsing in both load and save, so the file reads the same way each
// time.
constexpr home::ConfigSyntax kNodeConfigSyntax{.section_heading_ends_entries = false,
                                               .strip_single_quotes = false};

// An optional "+" and decimal digits that fit in 64 bits; anything else counts as unset.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  // "+42" and "42" both give 42.
  if (text.starts_with('+')) text.remove_prefix(1);
  // Signs other than a leading "+", blanks and letters are rejected up front: "-1", " 7" and "1e3"
  // all count as unset.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value past 64 bits, such as 18446744073709551616, makes from_chars report out of range, so
  // it also counts as unset.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> entry(const home::ConfigMap& entries, std::string_view key) {
  if (const auto it = entries.find(key); it != entries.end()) return it->second;
  return std::nullopt;
}

// An unset field erases its key rather than writing an empty value.
void set_or_remove(home::ConfigMap& entries, const std::string& key,
                   const std::optional<std::string>& value) {
  if (value) {
    entries.insert_or_assign(key, *value);
  } else {
    entries.erase(key);
  }
}

// A line break would end the entry line early and change what the file says.
bool breaks_line(const std::optional<std::string>& value) {
  // Both "\r" and "\n" count as a break.
  return value && value->find_first_of("\r\n") != std::string::npos;
}

}  // namespace

constexpr auto json_schema(std::type_identity<NodeConfig>) {
  using json::optional;
  // The JSON field names match the file keys and the names serialize_node_config writes.
  return json::record<NodeConfig>(
      "NodeConfig", optional("coordinator", &NodeConfig::coordinator),
      optional("payout", &NodeConfig::payout), optional("free_mem_gb", &NodeConfig::free_mem_gb),
      optional("city", &NodeConfig::city), optional("status_socket", &NodeConfig::status_socket));
}

std::filesystem::path node_config_path() { return home::node_dir() / "config.toml"; }

home::ConfigMap parse_node_config(std::string_view text) {
  return home::parse_config_text(text, kNodeConfigSyntax);
}

NodeConfig load_node_config() {
  const auto text = home::read_text_file(node_config_path());
  // A missing or unreadable file gives a config with every field unset.
  if (!text) return {};
  const home::ConfigMap entries = parse_node_config(*text);
  const auto free_mem_gb = entry(entries, "free_mem_gb");
  return {
      .coordinator = entry(entries, "coordinator"),
      .payout = entry(entries, "payout"),
      .free_mem_gb = free_mem_gb ? parse_unsigned(*free_mem_gb) : std::nullopt,
      .city = entry(entries, "city"),
      .status_socket = entry(entries, "status_socket"),
  };
}

Result<void> save_node_config(const NodeConfig& config) {
  if (auto folder = home::ensure_dir(home::node_dir()); !folder) {
    return std::unexpected(std::move(folder).error().with_context("ensure ~/.tarnwick/node"));
  }
  const std::filesystem::path path = node_config_path();
  const std::string write_context = "write " + path.string();
  // The file's other keys must survive a save, so only a missing file may read as empty.
  auto entries = home::read_config_file(path, kNodeConfigSyntax);
  // A file that exists but cannot be read stops the save, so its contents are not replaced by only
  // the known keys.
  if (!entries) return std::unexpected(std::move(entries).error().with_context(write_context));

  set_or_remove(*entries, "coordinator", config.coordinator);
  set_or_remove(*entries, "payout", config.payout);
  set_or_remove(*entries, "city", config.city);
  set_or_remove(*entries, "status_socket", config.status_socket);
  set_or_remove(
      *entries, "free_mem_gb",
      config.free_mem_gb ? std::optional(std::to_string(*config.free_mem_gb)) : std::nullopt);
  // The check runs before anything is written, so a rejected value leaves the file untouched.
  // free_mem_gb is digits only and needs no check.
  if (breaks_line(config.coordinator) || breaks_line(config.payout) || breaks_line(config.city) ||
      breaks_line(config.status_socket)) {
    return std::unexpected(Error::invalid_input(home::kBadConfigValueText));
  }

  // Rewrites the whole file from the merged map.
  return with_context(
      home::write_text_file(path, home::format_config_text(kNodeConfigHeader, *entries)),
      write_context);
}

std::string serialize_node_config(const NodeConfig& config) {
  const nlohmann::ordered_json json = {
      {"coordinator", detail::value_or_null(config.coordinator)},
      {"payout", detail::value_or_null(config.payout)},
      {"free_mem_gb", detail::value_or_null(config.free_mem_gb)},
      {"city", detail::value_or_null(config.city)},
      {"status_socket", detail::value_or_null(config.status_socket)},
  };
  return detail::dump_compact(json);
}

Result<NodeConfig> read_node_config(const nlohmann::json& value) {
  return read_json_value<NodeConfig>(value);
}

}  // namespace tarnwick::core
