/*
 * Reads and updates the shared settings file in the home folder. Reads add the path to any error.
 * write_active_target reads the entries, sets `target` and checks that every entry can be written
 * back. It then creates the folder and replaces the file atomically with the header and the sorted
 * entries.
 */
#include "tarnwick/home/shared_config.hpp"

#include <algorithm>

#include "tarnwick/home/atomic_file.hpp"
#include "tarnwick/home/config_checks.hpp"
#include "tarnwick/home/home_dirs.hpp"
#include "tarnwick/home/quote.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::home {

namespace {

// Keys are limited to ASCII letters, digits, underscore, hyphen and dot; an empty key fails.
bool is_valid_key(std::string_view key) {
  return !key.empty() && std::ranges::all_of(key, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// Nothing may be written that the line form cannot carry or read back the same.
Result<void> check_entries(const ConfigMap& entries) {
  for (const auto& [key, value] : entries) {
    if (!is_valid_key(key)) {
      return std::unexpected(Error::invalid_input("invalid config key " + quote_text(key)));
    }
    if (has_quote_or_control(value)) {
      return std::unexpected(Error::invalid_input(kBadConfigValueText));
    }
  }
  return {};
}

}  // namespace

std::filesystem::path shared_config_path() { return home_dir() / "config.toml"; }

Result<ConfigMap> read_shared_config() {
  const std::filesystem::path path = shared_config_path();
  auto entries = read_config_map(path);
  if (!entries) {
    const Error& error = entries.error();
    return std::unexpected(error.with_context("read " + path.string() + ": " + error.text()));
  }
  return entries;
}

Result<std::string> active_target() {
  auto entries = read_shared_config();
  if (!entries) return std::unexpected(std::move(entries).error());
  if (const auto it = entries->find("target"); it != entries->end()) {
    // A stored target that fails the check gives "local" instead of failing the call.
    if (auto target = check_target(it->second)) return target;
  }
  return "local";
}

Result<void> write_active_target(std::string_view target) {
  auto checked = check_target(target);
  if (!checked) return std::unexpected(std::move(checked).error());
  const std::filesystem::path path = shared_config_path();
  // This read does not go through read_shared_config, so an error here carries no path context.
  auto entries = read_config_map(path);
  if (!entries) return std::unexpected(std::move(entries).error());
  entries->insert_or_assign("target", std::move(*checked));
  if (auto valid = check_entries(*entries); !valid) return valid;
  if (const auto folder = path.parent_path(); !folder.empty()) {
    if (auto made = ensure_dir(folder); !made) return std::unexpected(std::move(made).error());
  }
  return atomic_replace(path, format_config_text(kSharedConfigHeader, *entries));
}

}  // namespace tarnwick::home
