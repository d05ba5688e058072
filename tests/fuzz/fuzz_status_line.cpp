// Status lines: a line that reads is written by the writer and reads again to the same record.
// Floats that are not finite are written as null, so they are compared through the texts.

#include <cmath>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/core/status.hpp"

using tarnwick::core::NodeStatusSnapshot;
using tarnwick::fuzz::check;

namespace {

bool finite(float value) { return std::isfinite(value); }

// The required floats are written as null when not finite, and null does not read back there.
bool required_floats_finite(const NodeStatusSnapshot& snapshot) {
  if (!snapshot.telemetry) return true;
  const auto& t = *snapshot.telemetry;
  return finite(t.tokens_per_s) && finite(t.local_loss) && finite(t.mem_pressure) &&
         finite(t.flops);
}

bool all_floats_finite(const NodeStatusSnapshot& snapshot) {
  return required_floats_finite(snapshot) &&
         (!snapshot.telemetry || !snapshot.telemetry->grad_norm ||
          finite(*snapshot.telemetry->grad_norm));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = tarnwick::core::parse_status_line(tarnwick::fuzz::as_text(data, size));
  if (!read) {
    check(read.error().text().find(" at line ") != std::string::npos, "errors carry a place");
    return 0;
  }
  const std::string written = tarnwick::core::serialize_status_snapshot(*read);
  const auto again = tarnwick::core::parse_status_line(written);
  if (!required_floats_finite(*read)) {
    check(!again, "a required float written as null does not read back");
    return 0;
  }
  check(again.has_value(), "the writer's line reads again");
  if (all_floats_finite(*read)) check(*again == *read, "the record reads back unchanged");
  check(tarnwick::core::serialize_status_snapshot(*again) == written,
        "the second writing equals the first");
  return 0;
}
