#include "tarnwick/desktop/logger.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "tarnwick/home/testing/temp_home.hpp"

// Each test runs in a process of its own (CTest), so each installs the logger once.
namespace tarnwick::desktop {
namespace {

using home::testing::ScopedEnv;

TEST(Logger, InstallsOnceWithLevelInfoWhenTheFilterDoesNotParse) {
  ScopedEnv level("SPDLOG_LEVEL", "loud-please");
  ASSERT_TRUE(install_logger().has_value());
  EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::info);
  const auto again = install_logger();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().text(), "Unable to install global subscriber");
}

TEST(Logger, LevelComesFromTheEnvironment) {
  ScopedEnv level("SPDLOG_LEVEL", "debug");
  ASSERT_TRUE(install_logger().has_value());
  EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::debug);
}

TEST(Logger, InfoWhenTheFilterIsAbsent) {
  ScopedEnv level("SPDLOG_LEVEL", std::nullopt);
  ASSERT_TRUE(install_logger().has_value());
  EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::info);
}

}  // namespace
}  // namespace tarnwick::desktop
