#include "tarnwick/desktop/logger.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tarnwick/home/testing/temp_home.hpp"

// The logger installs once per process, so every case runs in a child process of its own: the
// outcome then holds whichever tests ran before it in this process and in whatever order.
namespace tarnwick::desktop {
namespace {

using home::testing::ScopedEnv;

// In the child: installs the logger twice under the filter and reports both answers and the
// level on standard error, for the parent to match.
[[noreturn]] void install_twice_and_report(const std::optional<std::string>& filter) {
  ScopedEnv level("SPDLOG_LEVEL", filter);
  const auto first = install_logger();
  const auto installed = spdlog::level::to_string_view(spdlog::default_logger()->level());
  const auto again = install_logger();
  std::fprintf(stderr, "first: %s; level: %.*s; again: %s\n",
               first ? "installed" : first.error().text().c_str(),
               static_cast<int>(installed.size()), installed.data(),
               again ? "installed" : again.error().text().c_str());
  std::exit(0);
}

TEST(Logger, InstallsOnceWithTheLevelFromTheEnvironmentOrInfo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
  const struct {
    std::optional<std::string> filter;
    std::string level;
  } cases[] = {
      {"debug", "debug"},
      {"loud-please", "info"},  // a filter that does not parse
      {std::nullopt, "info"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        install_twice_and_report(c.filter), ::testing::ExitedWithCode(0),
        "first: installed; level: " + c.level + "; again: Unable to install global subscriber\n")
        << c.filter.value_or("(absent)");
  }
}

}  // namespace
}  // namespace tarnwick::desktop
