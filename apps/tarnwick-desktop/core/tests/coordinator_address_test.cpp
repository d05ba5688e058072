/*
 * Tests how coordinator addresses become HTTP API bases and how the active target is stored.
 * api_base_from_ws_url is checked on its own. The CoordinatorAddress fixture gives each test a
 * temporary home and unsets the three address variables, so api_base_for_target,
 * read_active_target and store_active_target see only what the test sets.
 */
#include "tarnwick/core/coordinator_address.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tarnwick/home/coordinator_target.hpp"
#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::core {
namespace {

using home::testing::read_file;
using home::testing::ScopedEnv;
using home::testing::TempHome;
using home::testing::write_file;

TEST(ApiBaseFromWsUrl, DerivesTheApiFromTheWebSocketUrl) {
  // ws keeps the host but replaces any port with 8080 and drops the path. wss becomes https
  // without port or path in the case shown. http and https keep everything but trailing slashes.
  // Outer spaces are trimmed, and an unknown, upper-case or missing scheme yields the local
  // default.
  const struct {
    std::string url, base;
  } cases[] = {
      {"ws://10.1.2.3:7070/ws", "http://10.1.2.3:8080"},
      {"  wss://coordinator.example:443/ws/x ", "https://coordinator.example"},
      {"https://api.example//", "https://api.example"},
      {"http://", "http:"},
      {"ws://", "http://:8080"},
      {"wss://", "https://"},
      {"ftp", "http://127.0.0.1:8080"},
      {"ftp://host/x", "http://127.0.0.1:8080"},
      {"LoCaL", "http://127.0.0.1:8080"},
      {"wß:/", "http://127.0.0.1:8080"},
      {"", "http://127.0.0.1:8080"},
      {"HTTP://upper.example", "http://127.0.0.1:8080"},
  };
  for (const auto& c : cases) EXPECT_EQ(api_base_from_ws_url(c.url), c.base) << c.url;
}

class CoordinatorAddress : public testing::Test {
 protected:
  TempHome home_;
  ScopedEnv api_{home::kApiUrlVariable, std::nullopt};
  ScopedEnv global_{home::kGlobalUrlVariable, std::nullopt};
  ScopedEnv url_{home::kCoordinatorUrlVariable, std::nullopt};
};

TEST_F(CoordinatorAddress, ApiBaseForTargets) {
  EXPECT_EQ(api_base_for_target("local").value(), "http://127.0.0.1:8080");
  EXPECT_EQ(api_base_for_target(" global ").value(), home::kDefaultCoordinatorApiUrl);
  // Target names are matched exactly after trimming, so GLOBAL is not the global target and falls
  // back to the local base.
  EXPECT_EQ(api_base_for_target("GLOBAL").value(), "http://127.0.0.1:8080");
  EXPECT_EQ(api_base_for_target("wss://c.example/ws").value(), "https://c.example");
  // With a global_url in the shared config, global derives its base from that address.
  write_file(home::shared_config_path(), "global_url = \"wss://pool.example/coord/ws\"\n");
  EXPECT_EQ(api_base_for_target("global").value(), "https://pool.example");
}

TEST_F(CoordinatorAddress, GlobalSetToTheDefaultByTheVariableStillGetsTheDefaultApi) {
  const ScopedEnv global(home::kGlobalUrlVariable, home::kDefaultCoordinatorUrl);
  // A global address equal to the default coordinator URL maps to the default API constant, not to
  // a base derived from that URL.
  EXPECT_EQ(api_base_for_target("global").value(), home::kDefaultCoordinatorApiUrl);
}

TEST_F(CoordinatorAddress, ApiUrlVariableWinsOverEveryTarget) {
  {
    const ScopedEnv api(home::kApiUrlVariable, " https://api.example/v0/ ");
    EXPECT_EQ(api_base_for_target("local").value(), "https://api.example/v0");
    EXPECT_EQ(api_base_for_target("global").value(), "https://api.example/v0");
  }
  {
    // The variable is trimmed and loses trailing slashes but keeps its path, so only slashes leave
    // an empty base; white space alone counts as unset.
    const ScopedEnv api(home::kApiUrlVariable, "///");
    EXPECT_EQ(api_base_for_target("local").value(), "");
  }
  const ScopedEnv blank(home::kApiUrlVariable, " \t");
  EXPECT_EQ(api_base_for_target("local").value(), "http://127.0.0.1:8080");
}

TEST_F(CoordinatorAddress, ApiBaseFailsWhenGlobalNeedsAnUnreadableFile) {
  std::filesystem::create_directories(home::shared_config_path());
  // Only global needs the shared config, so a directory in its place fails global while local
  // still succeeds.
  EXPECT_FALSE(api_base_for_target("global"));
  EXPECT_TRUE(api_base_for_target("local"));
}

TEST_F(CoordinatorAddress, StoresAndReadsTheActiveTarget) {
  // With no shared config, the target defaults to local.
  EXPECT_EQ(read_active_target().value(), "local");
  EXPECT_EQ(read_coordinator_url().value(), home::kLocalCoordinatorUrl);
  ASSERT_TRUE(store_active_target("wss://c.example/ws"));
  EXPECT_EQ(read_active_target().value(), "wss://c.example/ws");
  EXPECT_EQ(read_coordinator_url().value(), "wss://c.example/ws");
}

TEST_F(CoordinatorAddress, StoreFailsWithItsContextAndLeavesTheFile) {
  write_file(home::shared_config_path(), "target = \"global\"\n");
  const auto stored = store_active_target("neither");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().text(), "set active target");
  ASSERT_NE(stored.error().cause(), nullptr);
  // The refused target leaves the file's bytes unchanged.
  EXPECT_EQ(read_file(home::shared_config_path()), "target = \"global\"\n");
}

}  // namespace
}  // namespace tarnwick::core
