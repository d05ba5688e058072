#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

// A settings file's entries, sorted by the keys' bytes; keys are unique.
using ConfigMap = std::map<std::string, std::string, std::less<>>;

// The two settings files share a line form but read it with different rules.
struct ConfigSyntax {
  // A line that begins with "[" hides itself and every line after it.
  bool section_heading_ends_entries;
  // After the double quotes, leading and trailing single quotes are stripped from values.
  bool strip_single_quotes;
};

// The shared settings file's rules (the provider-node file has its own).
inline constexpr ConfigSyntax kSharedConfigSyntax{.section_heading_ends_entries = true,
                                                  .strip_single_quotes = true};

// Reads `key = "value"` lines: white space trimmed, comments and lines without "=" skipped,
// a later line for a key replacing an earlier one.
ConfigMap parse_config_text(std::string_view text, ConfigSyntax syntax);

// `header_line` and a line feed, then one `key = "value"` line per entry; values unescaped.
std::string format_config_text(std::string_view header_line, const ConfigMap& entries);

// A settings file's entries read with `syntax`; a missing file gives an empty map.
Result<ConfigMap> read_config_file(const std::filesystem::path& file, ConfigSyntax syntax);

// The shared settings file's entries; a missing file gives an empty map.
Result<ConfigMap> read_config_map(const std::filesystem::path& file);

}  // namespace tarnwick::home
