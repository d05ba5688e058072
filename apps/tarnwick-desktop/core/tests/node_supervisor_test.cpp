/*
 * Tests how the desktop app builds the node command line and starts, tracks and reaps the node
 * child process. node_args turns a NodeConfig and a socket into arguments. start_node spawns
 * supervisor.program with them and records the child and its pid in supervisor.pid_path. node_pid,
 * reap_node and remove_pid_file read and clear that state. The StartNode fixture replaces the
 * program with a shell script, so each test decides when the child ends.
 */
#include "tarnwick/core/node_supervisor.hpp"

#include <gtest/gtest.h>

#include "fake_tool.hpp"

namespace tarnwick::core {
namespace {

using home::testing::read_file;
using home::testing::TempHome;
using home::testing::write_file;

using Args = std::vector<std::string>;

// A field adds its flag only when present, and an empty string counts as present. --status-socket
// takes the second argument, not the config's status_socket, and --skip-input comes last.
TEST(NodeArgs, OptionalPairsOnlyWhenPresentAndTheHoldersSocket) {
  const NodeConfig all{.coordinator = "wss://c.example/ws",
                       .payout = "acct-1",
                       .free_mem_gb = 16,
                       .city = "Kyiv",
                       .status_socket = "10.0.0.1:9"};
  EXPECT_EQ(node_args({}, "127.0.0.1:7071"),
            (Args{"node", "run", "--status-socket", "127.0.0.1:7071", "--skip-input"}));
  EXPECT_EQ(node_args(all, "127.0.0.1:7071"),
            (Args{"node", "run", "--coordinator", "wss://c.example/ws", "--payout", "acct-1",
                  "--free-mem-gb", "16", "--city", "Kyiv", "--status-socket", "127.0.0.1:7071",
                  "--skip-input"}));
  EXPECT_EQ(node_args({.payout = "", .city = "Saint Petersburg"}, "127.0.0.1:7071"),
            (Args{"node", "run", "--payout", "", "--city", "Saint Petersburg", "--status-socket",
                  "127.0.0.1:7071", "--skip-input"}));
}

// A node that records its arguments and runs until the test creates the file "stop". The
// arguments are renamed into place, so a test that sees the file never reads it half written.
class StartNode : public ::testing::Test {
 protected:
  // The script lives in bin under the home, so its args and stop files sit there too.
  StartNode() {
    supervisor_.program = testing::write_script(home_.path() / "bin" / "tarnwick",
                                                "dir=$(dirname \"$0\")\n"
                                                "printf '%s\\n' \"$@\" > \"$dir/args.part\"\n"
                                                "mv \"$dir/args.part\" \"$dir/args\"\n"
                                                "while [ ! -e \"$dir/stop\" ]; do sleep 0.02; done")
                              .string();
    supervisor_.pid_path = node_pid_path();
  }

  void stop_child() { write_file(home_.path() / "bin" / "stop", ""); }

  TempHome home_;
  NodeSupervisor supervisor_ = node_supervisor_defaults();
};

TEST_F(StartNode, WritesThePidFileRefusesASecondStartAndReapsTheEndedChild) {
  ASSERT_TRUE(start_node(supervisor_, {.free_mem_gb = 8, .status_socket = "ignored"}));
  const std::optional<std::uint32_t> pid = node_pid(supervisor_);
  ASSERT_TRUE(pid);
  EXPECT_EQ(supervisor_.pid_path, home_.path() / "node" / "desktop-node.pid");
  EXPECT_EQ(read_file(*supervisor_.pid_path), std::to_string(*pid));
  // The child writes its arguments on its own schedule, so the test polls until the renamed file
  // appears.
  ASSERT_TRUE(
      testing::eventually([&] { return std::filesystem::exists(home_.path() / "bin" / "args"); }));
  EXPECT_EQ(read_file(home_.path() / "bin" / "args"),
            "node\nrun\n--free-mem-gb\n8\n--status-socket\n127.0.0.1:7071\n--skip-input\n");

  // A live child blocks a second start and leaves the pid untouched.
  const auto second = start_node(supervisor_, {});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "a node is already running \u2014 go offline first");
  EXPECT_EQ(node_pid(supervisor_), pid);

  // reap_node is false while the child runs. The first call after it ends reaps it, clears child
  // and deletes the pid file, and later calls are false again.
  EXPECT_FALSE(reap_node(supervisor_));
  stop_child();
  ASSERT_TRUE(testing::eventually([&] { return reap_node(supervisor_); }));
  EXPECT_FALSE(supervisor_.child);
  EXPECT_EQ(node_pid(supervisor_), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(*supervisor_.pid_path));
  EXPECT_FALSE(reap_node(supervisor_));
}

TEST_F(StartNode, StartAfterTheChildEndedClearsItAndStartsAgain) {
  ASSERT_TRUE(start_node(supervisor_, {}));
  const std::uint32_t first_pid = node_pid(supervisor_).value();
  stop_child();
  // Waits on the child without reaping it, so start_node itself must notice the ended child and
  // replace it. Removing stop keeps the next child running.
  ASSERT_TRUE(
      testing::eventually([&] { return supervisor_.child->try_wait().value().has_value(); }));
  std::filesystem::remove(home_.path() / "bin" / "stop");

  ASSERT_TRUE(start_node(supervisor_, {}));
  const std::uint32_t second_pid = node_pid(supervisor_).value();
  EXPECT_NE(second_pid, first_pid);
  EXPECT_EQ(read_file(*supervisor_.pid_path), std::to_string(second_pid));
}

TEST_F(StartNode, RemovePidFileKeepsTheChild) {
  ASSERT_TRUE(start_node(supervisor_, {}));
  // Only the file goes; the child and its pid stay known.
  remove_pid_file(supervisor_);
  EXPECT_FALSE(std::filesystem::exists(*supervisor_.pid_path));
  EXPECT_TRUE(node_pid(supervisor_));
  remove_pid_file(supervisor_);  // a missing file is fine
}

// node_args({}) yields five arguments: node, run, --status-socket, the socket and --skip-input,
// hence the count in the message. No child or pid file is left behind.
TEST_F(StartNode, FailedSpawnNamesTheProgramAndArgumentCount) {
  supervisor_.program = (home_.path() / "missing" / "tarnwick").string();
  const auto result = start_node(supervisor_, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "spawn `" + supervisor_.program + "` (5 args) failed");
  ASSERT_NE(result.error().cause(), nullptr);
  EXPECT_EQ(result.error().code(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(supervisor_.child);
  EXPECT_FALSE(std::filesystem::exists(*supervisor_.pid_path));
}

// A bare file name has no folder part to create, yet it is written relative to the working
// directory. That directory is restored before any assertion can end the test.
TEST_F(StartNode, PidFileWithoutAFolderPartIsStillWritten) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home_.path());
  supervisor_.pid_path = "desktop-node.pid";
  const auto started = start_node(supervisor_, {});
  std::filesystem::current_path(previous);
  ASSERT_TRUE(started);
  EXPECT_EQ(read_file(home_.path() / "desktop-node.pid"),
            std::to_string(node_pid(supervisor_).value()));
}

// Content that reads as text, even empty or non-numeric, gets the file deleted. Unreadable content
// is left in place, and a missing file creates nothing.
TEST(CleanStaleNodePid, DeletesAReadableFileWhateverItHolds) {
  const struct {
    std::string content;
    bool deleted;
  } cases[] = {{"4242", true}, {"not a number", true}, {"", true}, {"\xFF\xFE", false}};
  for (const auto& c : cases) {
    TempHome home;
    const auto path = node_pid_path();
    write_file(path, c.content);
    clean_stale_node_pid(path);
    EXPECT_EQ(std::filesystem::exists(path), !c.deleted) << c.content;
  }
  TempHome home;
  clean_stale_node_pid(node_pid_path());  // no file: nothing happens
  EXPECT_FALSE(std::filesystem::exists(home.path() / "node"));
}

}  // namespace
}  // namespace tarnwick::core
