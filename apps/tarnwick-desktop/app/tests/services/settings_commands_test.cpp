/*
 * Checks the settings commands against a temporary home, with every coordinator URL variable
 * unset. These include reading and saving the node config, the RAM limit and its default, and
 * choosing the active coordinator target. Each command returns JSON text or an error text. The
 * tests also compare the files afterwards to show what a refused or failed command left alone.
 */
#include "tarnwick/desktop/settings_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tarnwick/home/coordinator_target.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop {
namespace {

using home::testing::read_file;
using home::testing::ScopedEnv;
using home::testing::TempHome;
using home::testing::write_file;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every test gets a fresh home, and no environment variable supplies a coordinator URL.
class SettingsCommands : public ::testing::Test {
 protected:
  // Records a failure and returns "" when the command unexpectedly succeeded.
  std::string error_of(const Result<std::string>& result) {
    EXPECT_FALSE(result) << *result;
    return result ? "" : result.error().text();
  }
  // Parses a success; on failure it returns the JSON string "failed", so every comparison against
  // it fails as well.
  nlohmann::json answer_of(const Result<std::string>& result) {
    EXPECT_TRUE(result) << result.error().text();
    return result ? nlohmann::json::parse(*result) : nlohmann::json("failed");
  }
  // The node config file that save_config and set_ram_limit rewrite.
  std::filesystem::path node_config() const { return home_.path() / "node" / "config.toml"; }

  TempHome home_;
  ScopedEnv api_{home::kApiUrlVariable, std::nullopt};
  ScopedEnv global_{home::kGlobalUrlVariable, std::nullopt};
  ScopedEnv url_{home::kCoordinatorUrlVariable, std::nullopt};
};

// Without a file every key is present and null, five in all.
TEST_F(SettingsCommands, GetConfigWithoutAFileIsAllNull) {
  const nlohmann::json expected = {{"coordinator", nullptr},
                                   {"payout", nullptr},
                                   {"free_mem_gb", nullptr},
                                   {"city", nullptr},
                                   {"status_socket", nullptr}};
  EXPECT_EQ(answer_of(get_config()), expected);
}

TEST_F(SettingsCommands, SetRamLimitStoresAnyValueAndKeepsTheOtherKeys) {
  ASSERT_TRUE(save_config({.payout = "alice.near", .city = "Lyon"}));
  // Both ends of the unsigned 64-bit range, 0 and 18446744073709551615, round-trip. The keys saved
  // before stay as they were.
  for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}) {
    EXPECT_EQ(answer_of(set_ram_limit(value)), nullptr);
    const nlohmann::json config = answer_of(get_config());
    EXPECT_EQ(config["free_mem_gb"], value);
    EXPECT_EQ(config["payout"], "alice.near");
    EXPECT_EQ(config["city"], "Lyon");
  }
}

// Null fields remove their keys, but a key the record does not know, here "extra", survives.
TEST_F(SettingsCommands, SaveConfigWithAllNullRemovesOnlyTheRecordsKeys) {
  write_file(node_config(),
             "payout = \"alice.near\"\ncity = \"Lyon\"\nfree_mem_gb = 4\nextra = \"kept\"\n");
  EXPECT_EQ(answer_of(save_config({})), nullptr);
  const std::string text = read_file(node_config());
  EXPECT_THAT(text, HasSubstr("extra = \"kept\""));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("payout")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("free_mem_gb")));
}

TEST_F(SettingsCommands, SaveConfigRefusesALineBreakAndLeavesTheFile) {
  write_file(node_config(), "city = \"Lyon\"\n");
  // The file is left byte for byte as it was.
  EXPECT_EQ(error_of(save_config({.city = "Ly\non"})),
            "config values must not contain quotes or control characters");
  EXPECT_EQ(read_file(node_config()), "city = \"Lyon\"\n");
}

TEST_F(SettingsCommands, SetRamLimitLeavesAnUnreadableFileAlone) {
  // A file holding a byte that is not valid UTF-8 makes the command fail with "write <path>" and
  // stay untouched.
  write_file(node_config(), "payout = \"\xff\"\n");
  EXPECT_EQ(error_of(set_ram_limit(4)), "write " + node_config().string());
  EXPECT_EQ(read_file(node_config()), "payout = \"\xff\"\n");
}

// The default comes out as 8 even after 32 is stored.
TEST_F(SettingsCommands, DefaultRamIsEightWhateverIsStored) {
  ASSERT_TRUE(set_ram_limit(32));
  EXPECT_EQ(answer_of(get_default_ram_gb()), 8);
}

TEST_F(SettingsCommands, SetActiveTargetChecksTheDerivedApiBase) {
  const struct {
    std::string target;
    std::optional<std::string> refusal;  // none: stored
    std::string api_base;
  } cases[] = {
      {"local", std::nullopt, "http://127.0.0.1:8080"},
      {"ws://10.1.2.3:7070/ws", "refusing an internal / metadata coordinator address: 10.1.2.3",
       ""},
      {"ws://coordinator.example/ws", "a remote coordinator must use https (got http://)", ""},
      {"wss://coordinator.example/ws", std::nullopt, "https://coordinator.example"},
      {"nowhere", "set active target", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set_active_target("local"));
    const auto result = set_active_target(c.target);
    if (c.refusal) {
      EXPECT_EQ(error_of(result), *c.refusal) << c.target;
      EXPECT_EQ(answer_of(get_active_target()), "local") << c.target;
    } else {
      EXPECT_EQ(answer_of(result), nullptr) << c.target;
      EXPECT_EQ(answer_of(get_active_target()), c.target);
      EXPECT_EQ(answer_of(get_api_base()), c.api_base) << c.target;
    }
  }
}

// With the API URL variable set, that URL is what gets checked, so even "local" is refused. No
// shared config file is written.
TEST_F(SettingsCommands, SetActiveTargetChecksTheApiUrlOverrideNotTheTarget) {
  const ScopedEnv api(home::kApiUrlVariable, "http://169.254.169.254/");
  EXPECT_EQ(error_of(set_active_target("local")),
            "refusing an internal / metadata coordinator address: 169.254.169.254");
  EXPECT_FALSE(std::filesystem::exists(home::shared_config_path()));
}

// All three target commands fail with the read error, and the setter does not overwrite the file.
TEST_F(SettingsCommands, AnUnreadableSharedFileFailsTheTargetCommands) {
  write_file(home::shared_config_path(), "target = \"\xff\"\n");
  const std::string read_failure = "read " + home::shared_config_path().string() + ": ";
  EXPECT_THAT(error_of(get_active_target()), StartsWith(read_failure));
  EXPECT_THAT(error_of(get_api_base()), StartsWith(read_failure));
  EXPECT_THAT(error_of(set_active_target("global")), StartsWith(read_failure));
  EXPECT_EQ(read_file(home::shared_config_path()), "target = \"\xff\"\n");
}

}  // namespace
}  // namespace tarnwick::desktop
