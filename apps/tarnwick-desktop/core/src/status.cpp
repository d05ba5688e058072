/*
 * Serializes a NodeStatusSnapshot into one compact JSON object, and reads one back through
 * read_json_text. ObjectWriter appends to a string the caller owns: it writes '{' when built and
 * '}' when destroyed. key() hands that same string back, so a nested writer (write_job,
 * write_telemetry) can append a whole object as a member's value. Each optional member is still
 * written, as null when empty, so every output carries the same key set.
 */
#include "tarnwick/core/status.hpp"

#include <charconv>
#include <cmath>

#include "json_string_object.hpp"

namespace tarnwick::core {
namespace {

// Appends the members of one compact JSON object; keys are the records' own plain names.
class ObjectWriter {
 public:
  // The brace is closed only by the destructor, so the output stays incomplete until the writer
  // goes out of scope.
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Starts a member; the caller appends its value to the returned text.
  std::string& key(std::string_view name) {
    // first_ decides the comma: the first member gets none, and every later member is preceded by
    // one.
    out_ += first_ ? "\"" : ",\"";
    first_ = false;
    out_ += name;
    out_ += "\":";
    return out_;
  }

  void text(std::string_view name, std::string_view value) { key(name) += json_string(value); }

  void number(std::string_view name, std::uint64_t value) {
    // Twenty bytes hold the longest std::uint64_t value, 18446744073709551615, so to_chars cannot
    // run out of room here.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    key(name).append(digits, end);
  }

  // The shortest decimal that reads back as the same float; JSON has no text for the others.
  void number(std::string_view name, float value) {
    std::string& out = key(name);
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  }

  void null(std::string_view name) { key(name) += "null"; }

 private:
  std::string& out_;
  bool first_ = true;
};

void write_job(std::string& out, const JobStatus& job) {
  ObjectWriter object(out);
  // Brace conversion picks the integer overload and refuses to compile if the field would narrow.
  object.number("stage_index", std::uint64_t{job.stage_index});
  object.number("num_stages", std::uint64_t{job.num_stages});
  object.number("replica_index", std::uint64_t{job.replica_index});
  object.number("total_steps", job.total_steps);
}

void write_telemetry(std::string& out, const TelemetrySnapshot& telemetry) {
  ObjectWriter object(out);
  object.number("steps_completed", telemetry.steps_completed);
  object.number("tokens_per_s", telemetry.tokens_per_s);
  object.number("local_loss", telemetry.local_loss);
  if (telemetry.grad_norm) {
    object.number("grad_norm", *telemetry.grad_norm);
  } else {
    object.null("grad_norm");
  }
  object.number("mem_pressure", telemetry.mem_pressure);
  object.number("peak_mem_bytes", telemetry.peak_mem_bytes);
  object.number("flops", telemetry.flops);
  object.text("thermal", telemetry.thermal);
}

}  // namespace

Result<NodeStatusSnapshot> parse_status_line(std::string_view line) {
  return read_json_text<NodeStatusSnapshot>(line);
}

std::string serialize_status_snapshot(const NodeStatusSnapshot& snapshot) {
  std::string out;
  // This is only a capacity hint for a typical snapshot; longer output still grows the string.
  out.reserve(512);
  {
    ObjectWriter object(out);
    object.key("state") += json_string(node_state_name(snapshot.state));
    object.text("coordinator_url", snapshot.coordinator_url);
    object.text("identity_pubkey_hex", snapshot.identity_pubkey_hex);
    object.text("chip", snapshot.chip);
    if (snapshot.city) {
      object.text("city", *snapshot.city);
    } else {
      object.null("city");
    }
    object.number("free_mem_bytes", snapshot.free_mem_bytes);
    if (snapshot.job) {
      // key() returns the shared string, so the nested writer's braces land right after "job":.
      write_job(object.key("job"), *snapshot.job);
    } else {
      object.null("job");
    }
    if (snapshot.telemetry) {
      write_telemetry(object.key("telemetry"), *snapshot.telemetry);
    } else {
      object.null("telemetry");
    }
    object.number("updated_unix_ms", snapshot.updated_unix_ms);
  }
  return out;
}

}  // namespace tarnwick::core
