/*
 * Reads and writes the `key = "value"` line form. Parsing walks the text one line at a time, skips
 * comments and lines without an equals sign, and lets the ConfigSyntax flags decide whether a
 * heading stops the scan and whether single quotes are stripped. Formatting writes the entries in
 * key order.
 */
#include "tarnwick/home/config_map.hpp"

#include <fmt/format.h>

#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::home {

namespace {

// Removes every leading and trailing c, not one matched pair, so `""a"` gives `a`.
std::string_view strip_all(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

}  // namespace

ConfigMap parse_config_text(std::string_view text, ConfigSyntax syntax) {
  ConfigMap entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A carriage return before the line feed is white space, so the trim drops it.
    const std::string_view line = trim_white_space(text.substr(0, end));
    // When no line feed remains, the last line is taken whole and the text becomes empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.starts_with('#')) continue;
    if (syntax.section_heading_ends_entries && line.starts_with('[')) break;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;

    // Everything after the first equals sign is the value, so `k = a=b` gives key "k" and value
    // "a=b".
    std::string_view value = strip_all(trim_white_space(line.substr(equals + 1)), '"');
    if (syntax.strip_single_quotes) value = strip_all(value, '\'');
    entries.insert_or_assign(std::string(trim_white_space(line.substr(0, equals))),
                             std::string(value));
  }
  return entries;
}

std::string format_config_text(std::string_view header_line, const ConfigMap& entries) {
  std::string text = fmt::format("{}\n", header_line);
  for (const auto& [key, value] : entries)
    fmt::format_to(std::back_inserter(text), "{} = \"{}\"\n", key, value);
  return text;
}

Result<ConfigMap> read_config_file(const std::filesystem::path& file, ConfigSyntax syntax) {
  auto text = read_text_file(file);
  if (!text) {
    if (text.error().code() == std::errc::no_such_file_or_directory) return ConfigMap{};
    return std::unexpected(std::move(text).error());
  }
  return parse_config_text(*text, syntax);
}

Result<ConfigMap> read_config_map(const std::filesystem::path& file) {
  return read_config_file(file, kSharedConfigSyntax);
}

}  // namespace tarnwick::home
