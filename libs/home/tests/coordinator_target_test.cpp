/*
 * Tests how target_url turns a target word into a coordinator URL, and how resolve_coordinator_url
 * picks between the override variable and the stored target. The fixture gives each test its own
 * TempHome and unsets both URL variables. Its members are destroyed in reverse order, which
 * restores the variables and then removes the home.
 */
#include "tarnwick/home/coordinator_target.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tarnwick/home/shared_config.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

using testing::ScopedEnv;
using testing::TempHome;
using testing::write_file;

// A home folder of its own and none of the overrides, whatever the caller's environment holds.
class CoordinatorTarget : public ::testing::Test {
 protected:
  TempHome home_;
  ScopedEnv url_{kCoordinatorUrlVariable, std::nullopt};
  ScopedEnv global_{kGlobalUrlVariable, std::nullopt};
};

TEST_F(CoordinatorTarget, TrimsTheTargetAndMatchesLetterCaseExactly) {
  const struct {
    std::string target, url;
  } cases[] = {
      {" local \t", kLocalCoordinatorUrl},
      {"\u3000global\n", kDefaultCoordinatorUrl},
      {"Local", "Local"},
      {"GLOBAL", "GLOBAL"},
      {"  wss://example.org/ws  ", "wss://example.org/ws"},
      {"anything at all", "anything at all"},
      {" \t", ""},
  };
  for (const auto& c : cases) {
    // Text is trimmed but letter case is not folded, so "Local" passes through as a URL. A blank
    // target yields an empty string rather than an error.
    const auto url = target_url(c.target);
    ASSERT_TRUE(url) << c.target << ": " << url.error().text();
    EXPECT_EQ(*url, c.url) << c.target;
  }
}

TEST_F(CoordinatorTarget, GlobalTakesTheVariableThenTheFileThenTheDefault) {
  write_file(shared_config_path(), "global_url = \"wss://from-file.example/ws\"\n");
  {
    const ScopedEnv variable(kGlobalUrlVariable, " wss://from-env.example/ws ");
    EXPECT_EQ(target_url("global").value(), "wss://from-env.example/ws");
  }
  // A value with a quote, a blank value, or an invalid UTF-8 byte is ignored, and the file's
  // global_url is used instead.
  for (const char* unusable : {"wss://quote\".example", "  ", "\xff"}) {
    const ScopedEnv variable(kGlobalUrlVariable, unusable);
    EXPECT_EQ(target_url("global").value(), "wss://from-file.example/ws") << unusable;
  }
  write_file(shared_config_path(), "global_url = \"\"\n");
  // An empty global_url in the file falls through to the built-in default.
  EXPECT_EQ(target_url("global").value(), kDefaultCoordinatorUrl);
}

TEST_F(CoordinatorTarget, AnUnreadableFileFailsOnlyWhereItIsNeeded) {
  // A folder at the file's path makes reading it fail.
  std::filesystem::create_directories(shared_config_path());
  const auto global = target_url("global");
  ASSERT_FALSE(global);
  EXPECT_TRUE(global.error().text().starts_with("read " + shared_config_path().string() + ": "))
      << global.error().text();
  // "local" and an environment override never read the file, so both still succeed.
  EXPECT_EQ(target_url("local").value(), kLocalCoordinatorUrl);
  const ScopedEnv variable(kGlobalUrlVariable, "wss://from-env.example/ws");
  EXPECT_EQ(target_url("global").value(), "wss://from-env.example/ws");
}

TEST_F(CoordinatorTarget, ResolveTakesTheOverrideElseTheActiveTarget) {
  // With no file, the active target is local.
  EXPECT_EQ(resolve_coordinator_url().value(), kLocalCoordinatorUrl);
  write_file(shared_config_path(), "target = \"global\"\n");
  EXPECT_EQ(resolve_coordinator_url().value(), kDefaultCoordinatorUrl);
  {
    const ScopedEnv variable(kCoordinatorUrlVariable, "\twss://override.example/ws\n");
    EXPECT_EQ(resolve_coordinator_url().value(), "wss://override.example/ws");
  }
  const ScopedEnv blank(kCoordinatorUrlVariable, " ");
  // A blank override is ignored, so the stored "global" target decides.
  EXPECT_EQ(resolve_coordinator_url().value(), kDefaultCoordinatorUrl);
}

TEST_F(CoordinatorTarget, ResolveFailsWhenTheSharedFileCannotBeRead) {
  std::filesystem::create_directories(shared_config_path());
  // With no override, the failure to read the stored target is passed on.
  const auto url = resolve_coordinator_url();
  ASSERT_FALSE(url);
  EXPECT_TRUE(url.error().text().starts_with("read ")) << url.error().text();
}

}  // namespace
}  // namespace tarnwick::home
