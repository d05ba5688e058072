/*
 * Tests parse_status_line and serialize_status_snapshot, which read and write one node status
 * record as a single JSON line. The reader takes an object with any subset of the top-level keys,
 * or an array of the fields in key order, and skips unknown keys. The exact error texts it gives,
 * with line and column, are pinned case by case. The writer puts all nine keys in a fixed order
 * and writes absent and non-finite values as null. Its output reads back to an equal record when
 * every float is finite. training_snapshot is a fully filled record that several tests change one
 * field of.
 */
#include "tarnwick/core/status.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnwick::core {
namespace {

// Compared against floats that overflow when parsed, and used to set non-finite telemetry values.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Every field is set, including a chip with quotes and a non-ASCII city, to exercise escaping and
// UTF-8 output. 8589934592 and 6442450944 both exceed 32 bits, so the 64-bit fields are checked at
// full width.
NodeStatusSnapshot training_snapshot() {
  return {
      .state = NodeState::training,
      .coordinator_url = "wss://coordinator.example:7070/ws",
      .identity_pubkey_hex = std::string(64, 'a'),
      .chip = "Apple M2 \"Max\"",
      .city = "Zürich",
      .free_mem_bytes = 8589934592,
      .job = JobStatus{.stage_index = 1, .num_stages = 4, .replica_index = 0, .total_steps = 10000},
      .telemetry = TelemetrySnapshot{.steps_completed = 420,
                                     .tokens_per_s = 1234.5f,
                                     .local_loss = 2.75f,
                                     .grad_norm = 0.1f,
                                     .mem_pressure = 0.62f,
                                     .peak_mem_bytes = 6442450944,
                                     .flops = 3.1e12f,
                                     .thermal = "nominal"},
      .updated_unix_ms = 1765000000123};
}

// An empty object succeeds and equals a default-constructed snapshot, so every top-level key is
// optional on input and the default state is connecting.
TEST(ParseStatusLine, EmptyObjectGivesTheDefaults) {
  const auto snapshot = parse_status_line("{}");
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_EQ(*snapshot, NodeStatusSnapshot{});
  EXPECT_EQ(snapshot->state, NodeState::connecting);
}

// Unknown keys are skipped even when repeated ("extra" twice) or holding nested duplicates, while
// a repeated known key is refused. Key case matters: "Flops" is unknown. Whitespace after the
// object is accepted. u64 max and u32 max 4294967295 read exactly, the integer 12 reads into an
// f32, and 1e39 and -1e39, beyond float's range, become plus and minus infinity.
TEST(ParseStatusLine, ReadsAWholeRecordAndSkipsUnknownKeys) {
  const auto snapshot = parse_status_line(
      R"({"state":"training","extra":{"nested":[1,{"deep":null,"deep":0}]},"extra":1,)"
      R"("coordinator_url":"wss://c",)"
      R"("identity_pubkey_hex":"ab","chip":"M2","city":"Oslo","free_mem_bytes":18446744073709551615,)"
      R"("job":{"stage_index":1,"num_stages":4294967295,"replica_index":2,"total_steps":7},)"
      R"("telemetry":{"steps_completed":3,"tokens_per_s":12,"local_loss":0.5,"mem_pressure":1e39,)"
      R"("peak_mem_bytes":9,"flops":-1e39,"thermal":"hot","Flops":"x"},"updated_unix_ms":5} )"
      "\t\r");
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_EQ(snapshot->state, NodeState::training);
  EXPECT_EQ(snapshot->city, "Oslo");
  EXPECT_EQ(snapshot->free_mem_bytes, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(snapshot->job,
            (JobStatus{
                .stage_index = 1, .num_stages = 4294967295, .replica_index = 2, .total_steps = 7}));
  ASSERT_TRUE(snapshot->telemetry);
  EXPECT_EQ(snapshot->telemetry->tokens_per_s, 12.0f);
  EXPECT_EQ(snapshot->telemetry->local_loss, 0.5f);
  // grad_norm was left out of the telemetry object; it is the telemetry float that may be absent,
  // while the others are required.
  EXPECT_FALSE(snapshot->telemetry->grad_norm);
  EXPECT_EQ(snapshot->telemetry->mem_pressure, kInfinity);
  EXPECT_EQ(snapshot->telemetry->flops, -kInfinity);
  EXPECT_EQ(snapshot->updated_unix_ms, 5u);
}

// Each name maps to the enum value at its index, both as a plain string and as a one-key object
// with a null value, so node_state_names must list the states in enum order.
TEST(ParseStatusLine, ReadsStatesInBothForms) {
  for (std::size_t i = 0; i < node_state_names.size(); ++i) {
    const std::string name(node_state_names[i]);
    const auto plain = parse_status_line(R"({"state":")" + name + R"("})");
    const auto object = parse_status_line(R"({"state":{")" + name + R"(":null}})");
    ASSERT_TRUE(plain && object) << name;
    EXPECT_EQ(plain->state, static_cast<NodeState>(i));
    EXPECT_EQ(object->state, static_cast<NodeState>(i));
  }
}

// An array fills fields in declaration order, and a short array leaves the rest at their defaults
// (chip empty). The full form uses nine positions, with null for city, job as four numbers and
// telemetry as eight values with null for grad_norm.
TEST(ParseStatusLine, ReadsArrayForms) {
  const auto short_form = parse_status_line(R"(["idle","wss://c"])");
  ASSERT_TRUE(short_form) << short_form.error().text();
  EXPECT_EQ(short_form->state, NodeState::idle);
  EXPECT_EQ(short_form->coordinator_url, "wss://c");
  EXPECT_EQ(short_form->chip, "");

  const auto full =
      parse_status_line(R"(["serving","u","k","c",null,1,[0,1,0,9],[1,2,3,null,4,5,6,"t"],8])");
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->job,
            (JobStatus{.stage_index = 0, .num_stages = 1, .replica_index = 0, .total_steps = 9}));
  ASSERT_TRUE(full->telemetry);
  EXPECT_EQ(full->telemetry->thermal, "t");
  EXPECT_EQ(full->updated_unix_ms, 8u);
}

// One rejected input and its exact error text; PrintTo makes gtest show a failing parameter by its
// input line.
struct Refused {
  std::string line;
  std::string error;
  friend void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.line; }
};

class ParseStatusLineRefuses : public testing::TestWithParam<Refused> {};

// Each line must fail with exactly this message. The column is the last character read: in
// {"chip":"a","chip":"b"} column 18 is the closing quote of the second key, and empty input gives
// column 0.
TEST_P(ParseStatusLineRefuses, WithTheReadersMessage) {
  const auto snapshot = parse_status_line(GetParam().line);
  ASSERT_FALSE(snapshot) << GetParam().line;
  EXPECT_EQ(snapshot.error().text(), GetParam().error);
}

// The cases are: a variant with the wrong letter case, null where a value is required, text after
// the record, a duplicated known key, and negative, fractional and too-large integers.
// 18446744073709551616 is one above u64 max, so it is read as a float and refused. Also covered
// are a missing nested field, arrays of the wrong length and a top-level string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStatusLineRefuses,
    testing::Values(
        Refused{R"({"state":"Idle"})",
                "unknown variant `Idle`, expected one of `connecting`, `joining`, `training`, "
                "`serving`, `idle`, `draining`, `offline` at line 1 column 15"},
        Refused{R"({"state":null})",
                "invalid type: null, expected variant identifier at line 1 column 13"},
        Refused{R"({"state":{"idle":{}}})", "invalid type: map, expected unit at line 1 column 19"},
        Refused{R"({"state":"idle"},)", "trailing characters at line 1 column 17"},
        Refused{R"({"state":"idle"} {})", "trailing characters at line 1 column 18"},
        Refused{R"({"chip":"a","chip":"b"})", "duplicate field `chip` at line 1 column 18"},
        Refused{R"({"chip":null})", "invalid type: null, expected a string at line 1 column 12"},
        Refused{R"({"free_mem_bytes":-1})",
                "invalid value: integer `-1`, expected u64 at line 1 column 20"},
        Refused{R"({"free_mem_bytes":1.5})",
                "invalid type: floating point `1.5`, expected u64 at line 1 column 21"},
        Refused{R"({"updated_unix_ms":18446744073709551616})",
                "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 "
                "column 39"},
        Refused{R"({"job":{"stage_index":0,"num_stages":4294967296,"replica_index":0,)"
                R"("total_steps":1}})",
                "invalid value: integer `4294967296`, expected u32 at line 1 column 47"},
        Refused{R"({"job":{"stage_index":0,"num_stages":1,"replica_index":0}})",
                "missing field `total_steps` at line 1 column 57"},
        Refused{R"({"job":[0,1,0]})",
                "invalid length 3, expected struct JobStatus with 4 elements at line 1 column 14"},
        Refused{R"({"telemetry":[1,2,3,null,4,5,6]})",
                "invalid length 7, expected struct TelemetrySnapshot with 8 elements at line 1 "
                "column 31"},
        Refused{R"({"telemetry":{"steps_completed":1,"tokens_per_s":"2","local_loss":3,)"
                R"("mem_pressure":4,"peak_mem_bytes":5,"flops":6,"thermal":"t"}})",
                R"(invalid type: string "2", expected f32 at line 1 column 52)"},
        Refused{R"(["idle","","","",null,0,null,null,0,1])",
                "invalid length 10, expected fewer elements in array at line 1 column 38"},
        Refused{R"("idle")",
                R"(invalid type: string "idle", expected struct NodeStatusSnapshot at line 1 )"
                "column 6"},
        Refused{"", "EOF while parsing a value at line 1 column 0"}));

// A default snapshot writes empty strings and zeros for its plain fields and null for the absent
// city, job and telemetry.
TEST(SerializeStatusSnapshot, WritesAllNineKeysInOrderWithNulls) {
  EXPECT_EQ(serialize_status_snapshot(NodeStatusSnapshot{}),
            R"({"state":"connecting","coordinator_url":"","identity_pubkey_hex":"","chip":"",)"
            R"("city":null,"free_mem_bytes":0,"job":null,"telemetry":null,"updated_unix_ms":0})");
}

TEST(SerializeStatusSnapshot, WritesShortestFloatsAndEscapedTexts) {
  NodeStatusSnapshot snapshot = training_snapshot();
  snapshot.chip = "tab\there \"quoted\" \\ \x01";
  EXPECT_EQ(
      serialize_status_snapshot(snapshot),
      R"({"state":"training","coordinator_url":"wss://coordinator.example:7070/ws",)"
      R"("identity_pubkey_hex":")" +
          std::string(64, 'a') +
          R"(",)"
          R"("chip":"tab\there \"quoted\" \\ \u0001","city":"Zürich","free_mem_bytes":8589934592,)"
          R"("job":{"stage_index":1,"num_stages":4,"replica_index":0,"total_steps":10000},)"
          R"("telemetry":{"steps_completed":420,"tokens_per_s":1234.5,"local_loss":2.75,)"
          R"("grad_norm":0.1,"mem_pressure":0.62,"peak_mem_bytes":6442450944,"flops":3.1e+12,)"
          R"("thermal":"nominal"},"updated_unix_ms":1765000000123})");
}

// NaN, both infinities and a reset grad_norm are all written as null. The parser then refuses
// tokens_per_s, local_loss and flops, which are required floats.
TEST(SerializeStatusSnapshot, WritesNonFiniteFloatsAndAbsentGradNormAsNull) {
  NodeStatusSnapshot snapshot = training_snapshot();
  snapshot.telemetry->grad_norm.reset();
  snapshot.telemetry->local_loss = std::nanf("");
  snapshot.telemetry->flops = kInfinity;
  snapshot.telemetry->tokens_per_s = -kInfinity;
  const std::string text = serialize_status_snapshot(snapshot);
  EXPECT_NE(text.find(R"("tokens_per_s":null,"local_loss":null,"grad_norm":null,)"), text.npos)
      << text;
  EXPECT_NE(text.find(R"("flops":null,)"), text.npos) << text;
  // Such a record does not read back: its required floats are null.
  EXPECT_FALSE(parse_status_line(text));
}

// Edge floats must survive a write and a read bit for bit: the next float above 1, the smallest
// denormal and float max. This needs the writer to print enough digits for each.
TEST(SerializeStatusSnapshot, ReadsBackToTheSameRecord) {
  NodeStatusSnapshot snapshot = training_snapshot();
  snapshot.telemetry->local_loss = std::nextafter(1.0f, 2.0f);
  snapshot.telemetry->mem_pressure = std::numeric_limits<float>::denorm_min();
  snapshot.telemetry->flops = std::numeric_limits<float>::max();
  const auto read = parse_status_line(serialize_status_snapshot(snapshot));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(*read, snapshot);
}

// Unlike chip, which is refused on null, city treats null as absent, and its absence is written
// back as null.
TEST(SerializeStatusSnapshot, CityNullReadsAsAbsentAndIsWrittenAsNull) {
  const auto snapshot = parse_status_line(R"({"city":null})");
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_FALSE(snapshot->city);
  EXPECT_NE(serialize_status_snapshot(*snapshot).find(R"("city":null)"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::core
