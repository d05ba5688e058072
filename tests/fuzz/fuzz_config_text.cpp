// The settings-file line form with both readers' rules: entries read from any text are written
// by the writer and read again to the same map (the shared file's writer first refuses what the
// form cannot carry), and a target that passes the check is written and read back unchanged.

#include <algorithm>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/home/config_checks.hpp"
#include "tarnwick/home/config_map.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/text_rules.hpp"

using tarnwick::fuzz::check;
using tarnwick::home::ConfigMap;

namespace {

bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// What the shared file's writer agrees to write: plain keys, values without quotes or controls.
bool shared_writer_accepts(const ConfigMap& entries) {
  return std::ranges::all_of(entries, [](const auto& entry) {
    const auto& [key, value] = entry;
    return !key.empty() && std::ranges::all_of(key, is_key_character) &&
           !tarnwick::home::has_quote_or_control(value);
  });
}

ConfigMap read_shared(std::string_view text) {
  return tarnwick::home::parse_config_text(text, tarnwick::home::kSharedConfigSyntax);
}

std::string write_shared(const ConfigMap& entries) {
  return tarnwick::home::format_config_text(tarnwick::home::kSharedConfigHeader, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarnwick::fuzz::as_text(data, size);

  const ConfigMap shared = read_shared(text);
  if (shared_writer_accepts(shared)) {
    check(read_shared(write_shared(shared)) == shared, "shared entries read back unchanged");
  }

  // The node file's writer refuses only line breaks, which no read entry holds.
  const ConfigMap node = tarnwick::core::parse_node_config(text);
  const std::string node_text =
      tarnwick::home::format_config_text(tarnwick::core::kNodeConfigHeader, node);
  check(tarnwick::core::parse_node_config(node_text) == node, "node entries read back unchanged");

  if (const auto target = tarnwick::home::check_target(text)) {
    check(tarnwick::home::check_target(*target) == *target, "a checked target passes again");
    ConfigMap with_target = shared;
    with_target.insert_or_assign("target", *target);
    if (shared_writer_accepts(with_target)) {
      const ConfigMap read_back = read_shared(write_shared(with_target));
      check(read_back == with_target, "the written target reads back with every other entry");
    }
  }
  return 0;
}
