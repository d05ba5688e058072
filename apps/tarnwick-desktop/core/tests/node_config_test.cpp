/*
 * Exercises loading, saving and JSON serialization of the node configuration kept at
 * node/config.toml under a TempHome. Loading reads key = value lines without regard to section
 * headers. It gives an all-absent record when the file is missing or unreadable. Saving rewrites
 * the file as kHeader followed by the record's present fields merged with unknown keys, sorted by
 * key and double-quoted. serialize_node_config and read_node_config cover the JSON form, where a
 * record reads from an object or a five-element array. Some tests point TARNWICK_HOME at a plain
 * file so the folder step fails.
 */
#include "tarnwick/core/node_config.hpp"

#include <gtest/gtest.h>

#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::core {
namespace {

using home::testing::read_file;
using home::testing::TempHome;
using home::testing::write_file;

// Every expected saved text below begins with the header line and one newline.
const std::string kHeader = std::string(kNodeConfigHeader) + "\n";

// load_node_config takes no path, so it reads from whichever home is active; the caller's TempHome
// must still be alive.
NodeConfig load_from(const TempHome& home, const std::string& text) {
  write_file(home.path() / "node" / "config.toml", text);
  return load_node_config();
}

// Pins the header length, newline included.
TEST(NodeConfig, HeaderIsSixtySevenBytes) { EXPECT_EQ(kHeader.size(), 67u); }

TEST(NodeConfig, NoFileGivesEveryFieldAbsent) {
  TempHome home;
  // Even with every field absent, serialization writes all five keys as null, in declared order.
  EXPECT_EQ(load_node_config(), NodeConfig{});
  EXPECT_EQ(
      serialize_node_config(load_node_config()),
      R"({"coordinator":null,"payout":null,"free_mem_gb":null,"city":null,"status_socket":null})");
}

TEST(NodeConfig, UnreadableFileGivesEveryFieldAbsent) {
  TempHome home;
  // A byte the loader can't read in the city line drops the whole file, so the well-formed payout
  // line is not loaded either.
  EXPECT_EQ(load_from(home, "city = \"K\xF6ln\"\npayout = \"acct\"\n"), NodeConfig{});
}

// Accepts bare or quoted decimal digits with one optional leading plus and any leading zeros, up
// to UINT64_MAX. For example, 18446744073709551616 is one past the maximum and reads as absent.
// Fractions, a minus sign, an empty or lone-plus value, a doubled plus and inner spaces are also
// absent.
TEST(NodeConfig, FreeMemoryMustBeAnUnsignedDecimal) {
  const struct {
    std::string line;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"free_mem_gb = \"+16\"", 16},
      {"free_mem_gb = +16", 16},
      {"free_mem_gb = 007", 7},
      {"free_mem_gb = 18446744073709551615", UINT64_MAX},
      {"free_mem_gb = 18446744073709551616", std::nullopt},
      {"free_mem_gb = 16.5", std::nullopt},
      {"free_mem_gb = -1", std::nullopt},
      {"free_mem_gb = \"\"", std::nullopt},
      {"free_mem_gb = +", std::nullopt},
      {"free_mem_gb = ++1", std::nullopt},
      {"free_mem_gb = \" 8 \"", std::nullopt},
  };
  for (const auto& c : cases) {
    TempHome home;
    EXPECT_EQ(load_from(home, c.line + "\n").free_mem_gb, c.value) << c.line;
  }
}

// The value is the text after the equals sign with surrounding double quotes trimmed. Single
// quotes stay part of it, spaces inside the quotes are kept, "" loads as present and empty, and an
// unquoted value loads as written.
TEST(NodeConfig, TextsLoadAsStoredAndSectionsHideNothing) {
  TempHome home;
  const NodeConfig config = load_from(home,
                                      "city = 'Lviv'\n"
                                      "coordinator = \" wss://c.example/ws \"\n"
                                      "[node]\n"
                                      "payout = \"\"\n"
                                      "status_socket = 127.0.0.1:7071\n");
  EXPECT_EQ(config.city, "'Lviv'");
  EXPECT_EQ(config.coordinator, " wss://c.example/ws ");
  EXPECT_EQ(config.payout, "");
  EXPECT_EQ(config.status_socket, "127.0.0.1:7071");
  EXPECT_EQ(config.free_mem_gb, std::nullopt);
}

TEST(NodeConfig, SaveKeepsOtherKeysSortedAndRemovesAbsentFields) {
  TempHome home;
  const auto path = home.path() / "node" / "config.toml";
  write_file(path,
             "# my notes\n"
             "free_mem_gb = \"32\"\n"
             "[extra]\n"
             "gpu = \"auto\"\n"
             "zeta = 'z'\n"
             "payout = \"old\"\n");
  const NodeConfig config{.coordinator = "wss://c.example/ws",
                          .payout = std::nullopt,
                          .free_mem_gb = std::nullopt,
                          .city = "\"Kyiv\"",
                          .status_socket = "127.0.0.1:7071"};
  ASSERT_TRUE(save_node_config(config));
  // Keys come out sorted. The comment line, the section header and the old payout are gone,
  // because payout and free_mem_gb are absent in the record. The unknown zeta is re-quoted with
  // its single quotes kept inside.
  EXPECT_EQ(read_file(path), kHeader +
                                 "city = \"\"Kyiv\"\"\n"
                                 "coordinator = \"wss://c.example/ws\"\n"
                                 "gpu = \"auto\"\n"
                                 "status_socket = \"127.0.0.1:7071\"\n"
                                 "zeta = \"'z'\"\n");
  // Loading trims every leading and trailing double quote, so the saved ""Kyiv"" comes back as
  // plain Kyiv; this record does not round-trip.
  NodeConfig expected = config;
  expected.city = "Kyiv";
  EXPECT_EQ(load_node_config(), expected);

  // Saving an empty record removes every record key and keeps only the unknown ones.
  ASSERT_TRUE(save_node_config({}));
  EXPECT_EQ(read_file(path), kHeader + "gpu = \"auto\"\nzeta = \"'z'\"\n");
}

// Inner quotes survive because only leading and trailing ones are trimmed on load; the empty
// payout stays present.
TEST(NodeConfig, SavedRecordLoadsBack) {
  TempHome home;
  const NodeConfig config{.coordinator = "ws://127.0.0.1:9000/ws",
                          .payout = "",
                          .free_mem_gb = 16,
                          .city = "Saint \"Petersburg\" 2",
                          .status_socket = "127.0.0.1:7071"};
  ASSERT_TRUE(save_node_config(config));
  EXPECT_EQ(load_node_config(), config);
}

// Each record holds a line feed or carriage return. Save must fail with invalid_input before
// creating the file, so a value can't add a key line of its own such as rm = 1.
TEST(NodeConfig, LineBreakInAValueIsRefusedBeforeAnythingIsWritten) {
  for (const NodeConfig& config :
       {NodeConfig{.city = "Kyiv\nrm = 1"}, NodeConfig{.payout = "acct\r"},
        NodeConfig{.status_socket = "\n"}}) {
    TempHome home;
    const auto result = save_node_config(config);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "config values must not contain quotes or control characters");
    EXPECT_EQ(result.error().kind(), ErrorKind::invalid_input);
    EXPECT_FALSE(std::filesystem::exists(node_config_path()));
  }
}

// The folder error wins even though the city value would also be refused, which shows the folder
// step runs before the value check.
TEST(NodeConfig, FolderFailureIsReportedBeforeTheValueCheck) {
  home::testing::TempDir dir;
  write_file(dir.path() / "file", "x");
  home::testing::ScopedEnv env("TARNWICK_HOME", (dir.path() / "file").string());
  const auto result = save_node_config({.city = "Kyiv\nrm = 1"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "ensure ~/.tarnwick/node");
}

TEST(NodeConfig, SaveFailuresShowTheirContextText) {
  {
    home::testing::TempDir dir;
    write_file(dir.path() / "file", "x");
    home::testing::ScopedEnv env("TARNWICK_HOME", (dir.path() / "file").string());
    const auto result = save_node_config({.city = "Kyiv"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "ensure ~/.tarnwick/node");
    ASSERT_NE(result.error().cause(), nullptr);
  }
  {
    TempHome home;
    const auto path = home.path() / "node" / "config.toml";
    // A directory at the config path makes the write itself fail. The error carries the path and
    // is_a_directory.
    std::filesystem::create_directories(path);
    const auto result = save_node_config({.city = "Kyiv"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "write " + path.string());
    EXPECT_EQ(result.error().code(), std::errc::is_a_directory);
  }
}

// When the existing file can't be read, save reports a write failure and leaves the bytes as they
// were, so its unknown keys are not lost.
TEST(NodeConfig, UnreadableFileIsKeptRatherThanOverwritten) {
  TempHome home;
  const auto path = home.path() / "node" / "config.toml";
  const std::string old_text = "city = \"K\xF6ln\"\ngpu = \"auto\"\n";
  write_file(path, old_text);
  const auto result = save_node_config({.payout = "acct"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "write " + path.string());
  EXPECT_EQ(read_file(path), old_text);
}

// JSON keeps declared field order, writes UINT64_MAX as a bare integer, escapes inner quotes,
// leaves non-ASCII text as is and keeps an empty string present.
TEST(NodeConfig, SerializesInDeclaredOrder) {
  const NodeConfig config{.coordinator = "wss://c.example/ws",
                          .payout = "acct",
                          .free_mem_gb = 18446744073709551615u,
                          .city = "Z\u00FCrich \"Altstadt\"",
                          .status_socket = ""};
  EXPECT_EQ(serialize_node_config(config),
            "{\"coordinator\":\"wss://c.example/ws\",\"payout\":\"acct\","
            "\"free_mem_gb\":18446744073709551615,\"city\":\"Z\u00FCrich \\\"Altstadt\\\"\","
            "\"status_socket\":\"\"}");
}

// In the object form, missing or null keys are absent and unknown keys are ignored. The array form
// lists the five fields in order. Each result is serialized and read back to confirm it
// round-trips.
TEST(ReadNodeConfig, ReadsTheObjectAndArrayForms) {
  const struct {
    std::string json;
    NodeConfig config;
  } cases[] = {
      {"{}", {}},
      {R"({"coordinator":null,"payout":null,"free_mem_gb":null,"city":null,"status_socket":null})",
       {}},
      {R"({"city":"Kyiv","free_mem_gb":18446744073709551615,"extra":{"any":[1,2]}})",
       {.free_mem_gb = UINT64_MAX, .city = "Kyiv"}},
      {R"(["wss://c.example/ws","acct",0,null,"127.0.0.1:7071"])",
       {.coordinator = "wss://c.example/ws",
        .payout = "acct",
        .free_mem_gb = 0,
        .status_socket = "127.0.0.1:7071"}},
  };
  for (const auto& c : cases) {
    const auto value = parse_json(c.json);
    ASSERT_TRUE(value) << c.json;
    const auto config = read_node_config(*value);
    ASSERT_TRUE(config) << c.json << ": " << config.error().text();
    EXPECT_EQ(*config, c.config) << c.json;
    EXPECT_EQ(read_node_config(parse_json(serialize_node_config(*config)).value()), *config);
  }
}

// Only part of each error is matched. free_mem_gb must be a non-negative integer within u64, not a
// float or a string, and an array needs exactly five elements.
TEST(ReadNodeConfig, RefusesWrongTypesAndLengths) {
  const struct {
    std::string json, error_part;
  } cases[] = {
      {R"({"free_mem_gb":8.0})", "invalid type"},
      {R"({"free_mem_gb":-1})", "invalid"},
      {R"({"free_mem_gb":"8"})", "invalid type"},
      {R"({"free_mem_gb":18446744073709551616})", "invalid"},
      {R"({"city":7})", "invalid type"},
      {R"(["a","b",1,"c"])", "expected struct NodeConfig with 5 elements"},
      {R"(["a","b",1,"c","d",null])", "expected fewer elements in array"},
      {R"("config")", "invalid type"},
  };
  for (const auto& c : cases) {
    const auto value = parse_json(c.json);
    ASSERT_TRUE(value) << c.json;
    const auto config = read_node_config(*value);
    ASSERT_FALSE(config) << c.json;
    EXPECT_NE(config.error().text().find(c.error_part), std::string::npos)
        << c.json << ": " << config.error().text();
  }
  // A key given twice never reaches the record: the strict parse refuses it.
  EXPECT_FALSE(parse_json(R"({"city":"a","city":"b"})"));
}

}  // namespace
}  // namespace tarnwick::core
