/*
 * Checks build_app_state. It covers how the CLI path comes from a trimmed override or the tool
 * beside the program, which program and addresses the node supervisor and local server get, that
 * neither child is started, and that a pid file left from before is removed. Each test runs under
 * TempHome, so home paths point into a temporary directory.
 */
#include "tarnwick/desktop/app_state_setup.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>
#include <filesystem>

#include "support/backend_harness.hpp"
#include "tarnwick/desktop/status_publishing.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop {
namespace {

TEST(AppStateSetup, OverrideIsTheProgramOfBothHoldersAndNothingRuns) {
  home::testing::TempHome home;
  // The override is trimmed of surrounding spaces before use.
  const AppState state = build_app_state(std::nullopt, " /opt/tool/tarnwick ");
  EXPECT_EQ(state.cli_path, "/opt/tool/tarnwick");

  boost::asio::thread_pool pool(1);
  // with_locked runs the lambda on the one-thread pool with the supervisor held, and returns the
  // tuple it builds.
  const auto node = testing::with_locked(pool, *state.supervisor, [](core::NodeSupervisor& n) {
    // child.has_value() being false shows that building the state starts no process.
    return std::tuple(n.program, n.status_socket, n.pid_path, n.child.has_value());
  });
  EXPECT_EQ(node, std::tuple(std::string("/opt/tool/tarnwick"), std::string("127.0.0.1:7071"),
                             std::optional(home.path() / "node" / "desktop-node.pid"), false));
  const auto serve = testing::with_locked(pool, *state.local_serve, [](core::LocalServe& s) {
    return std::tuple(s.program, s.addr, s.child.has_value(), s.source, s.last_error);
  });
  EXPECT_EQ(serve, std::tuple(std::string("/opt/tool/tarnwick"), std::string("127.0.0.1:8080"),
                              false, std::optional<std::string>(), std::optional<std::string>()));
  EXPECT_EQ(state.last_status->read(), offline_status());
}

TEST(AppStateSetup, WithoutOverrideTheToolBesideTheProgramIsUsed) {
  home::testing::TempHome home;
  home::testing::TempDir app_dir;
  // An empty file named "tarnwick" beside the program is enough for it to be chosen.
  home::testing::write_file(app_dir.path() / "tarnwick", "");
  EXPECT_EQ(build_app_state(app_dir.path(), std::nullopt).cli_path,
            (app_dir.path() / "tarnwick").string());
  // A blank override counts as none. With no program directory, the bare name "tarnwick" is used.
  EXPECT_EQ(build_app_state(std::nullopt, "   ").cli_path, "tarnwick");
}

TEST(AppStateSetup, PidFileOfAnEarlierRunIsCleanedUp) {
  home::testing::TempHome home;
  const auto pid_file = home.path() / "node" / "desktop-node.pid";
  home::testing::write_file(pid_file, "4242");
  build_app_state(std::nullopt, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(pid_file));
}

}  // namespace
}  // namespace tarnwick::desktop
