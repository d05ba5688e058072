// The node settings in their JSON form: a value that reads is written by the writer and reads
// again to the same record.

#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/core/node_config.hpp"

using tarnwick::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = tarnwick::parse_json(tarnwick::fuzz::as_text(data, size));
  if (!value) return 0;
  const auto config = tarnwick::core::read_node_config(*value);
  if (!config) return 0;
  const std::string written = tarnwick::core::serialize_node_config(*config);
  const auto parsed = tarnwick::parse_json(written);
  check(parsed.has_value(), "the writer's text parses");
  const auto again = tarnwick::core::read_node_config(*parsed);
  check(again.has_value() && *again == *config, "the record reads back unchanged");
  check(tarnwick::core::serialize_node_config(*again) == written, "the writing is stable");
  return 0;
}
