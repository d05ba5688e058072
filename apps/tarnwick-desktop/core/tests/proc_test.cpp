/*
 * Tests choosing the CLI program path and stopping a child process within a grace period. The
 * children are real /bin/sh processes. Afterwards, kill with signal 0 failing with ESRCH shows the
 * process is gone and reaped.
 */
#include "tarnwick/core/proc.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "fake_tool.hpp"

namespace tarnwick::core {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using home::testing::TempDir;

// A trimmed, non-blank override wins. Otherwise a regular file named tarnwick in the app folder is
// used. A folder of that name, an empty folder or no app folder falls back to the bare name.
TEST(ResolveCliPath, OverrideThenToolBesideTheAppThenBareName) {
  TempDir with_tool;
  home::testing::write_file(with_tool.path() / "tarnwick", "");
  TempDir with_folder;
  std::filesystem::create_directory(with_folder.path() / "tarnwick");
  TempDir empty;
  const std::string beside = (with_tool.path() / "tarnwick").string();

  const struct {
    std::optional<std::filesystem::path> app_dir;
    std::optional<std::string> override_text;
    std::string program;
  } cases[] = {
      {with_tool.path(), "  /opt/tw/bin/tarnwick \n", "/opt/tw/bin/tarnwick"},
      {with_tool.path(), " \t ", beside},
      {with_tool.path(), std::nullopt, beside},
      {with_folder.path(), std::nullopt, "tarnwick"},  // not a regular file
      {empty.path(), std::nullopt, "tarnwick"},
      {std::nullopt, "", "tarnwick"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_cli_path(c.app_dir, c.override_text), c.program)
        << c.app_dir.value_or("(none)") << " " << c.override_text.value_or("(none)");
  }
}

TEST(StopChildWithGrace, ChildThatEndsByItselfIsNotKilledAndReturnsEarly) {
  TempDir dir;
  const auto marker = dir.path() / "finished";
  auto child =
      ChildProcess::spawn("/bin/sh", {"-c", "sleep 0.2; echo done > '" + marker.string() + "'"});
  ASSERT_TRUE(child);

  const auto start = Clock::now();
  // The child ends after 0.2 s, well inside the 5 s grace. The call must return once it exits,
  // after its write has finished.
  testing::run(stop_child_with_grace(std::move(*child), 5s));
  const auto elapsed = Clock::now() - start;

  EXPECT_LT(elapsed, 4s);
  EXPECT_EQ(home::testing::read_file(marker), "done\n");
}

TEST(StopChildWithGrace, ChildThatIgnoresSignalsIsKilledAfterTheGraceWithNothingSentBefore) {
  TempDir dir;
  const auto marker = dir.path() / "signalled";
  // Catches every catchable signal and records it, so anything sent during the grace shows.
  auto child =
      ChildProcess::spawn("/bin/sh", {"-c", "trap 'echo signalled >> \"" + marker.string() +
                                                "\"' TERM INT HUP QUIT USR1 USR2 PIPE; "
                                                "while :; do sleep 0.05; done"});
  ASSERT_TRUE(child);
  const std::uint32_t pid = child->id().value();

  const auto start = Clock::now();
  testing::run(stop_child_with_grace(std::move(*child), 300ms));
  const auto elapsed = Clock::now() - start;

  // The 300 ms grace passes with nothing delivered to the traps, yet the child is gone afterwards.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 5s);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);  // gone and reaped
  EXPECT_EQ(errno, ESRCH);
}

TEST(StopChildWithGrace, ChildThatIgnoresTerminationRequestsIsKilled) {
  // exec replaces the shell with sleep, which keeps the ignored signals. Only the kill after the
  // grace can end it.
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "trap '' TERM INT HUP QUIT; exec sleep 30"});
  ASSERT_TRUE(child);
  const std::uint32_t pid = child->id().value();

  const auto start = Clock::now();
  testing::run(stop_child_with_grace(std::move(*child), 300ms));

  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace tarnwick::core
