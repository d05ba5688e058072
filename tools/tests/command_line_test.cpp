/*
 * Calls the parser directly with argument lists like those the app builds, and checks the options,
 * defaults and refusals it returns.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarnwick::standin {
namespace {

// Converts the list into the span the parser takes; the vector lives for the whole call.
std::expected<Command, std::string> parse(std::vector<std::string_view> args) {
  return parse_command_line(args);
}

TEST(CommandLine, ReadsTheNodeCommandLineTheAppBuilds) {
  const auto command = parse({"node", "run", "--coordinator", "wss://c.example/ws", "--payout",
                              "alice.near", "--free-mem-gb", "16", "--city", "Den Haag",
                              "--status-socket", "127.0.0.1:7071", "--skip-input"});
  ASSERT_TRUE(command) << command.error();
  const auto& node = std::get<NodeRunOptions>(*command);
  EXPECT_EQ(node.coordinator, "wss://c.example/ws");
  EXPECT_EQ(node.payout, "alice.near");
  // 16 GiB is 16 << 30 = 17,179,869,184 bytes.
  EXPECT_EQ(node.free_mem_bytes, 17'179'869'184U);
  EXPECT_EQ(node.city, "Den Haag");
  EXPECT_EQ(node.status_socket.host, "127.0.0.1");
  EXPECT_EQ(node.status_socket.port, 7071);
}

TEST(CommandLine, NodeDefaultsTo8GiBAndNoTexts) {
  const auto command = parse({"node", "run", "--status-socket", "127.0.0.1:7071", "--skip-input"});
  ASSERT_TRUE(command) << command.error();
  const auto& node = std::get<NodeRunOptions>(*command);
  // 8 << 30 = 8,589,934,592 bytes.
  EXPECT_EQ(node.free_mem_bytes, 8'589'934'592U);
  EXPECT_FALSE(node.coordinator);
  EXPECT_FALSE(node.city);
}

TEST(CommandLine, MemoryAllowanceThatOverflowsShowsTheLargestByteCount) {
  // 17179869184 is 2^34, one more than the largest count that still fits after the 30-bit shift.
  const auto command =
      parse({"node", "run", "--free-mem-gb", "17179869184", "--status-socket", "127.0.0.1:1"});
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(std::get<NodeRunOptions>(*command).free_mem_bytes,
            std::numeric_limits<std::uint64_t>::max());
}

TEST(CommandLine, ReadsTheServeCommandLineTheAppBuilds) {
  const auto command =
      parse({"serve", "nanogpt-tiny", "--http-bind", "127.0.0.1:8080", "--port", "0"});
  ASSERT_TRUE(command) << command.error();
  const auto& serve = std::get<ServeOptions>(*command);
  EXPECT_EQ(serve.source, "nanogpt-tiny");
  EXPECT_EQ(serve.http_bind.host, "127.0.0.1");
  EXPECT_EQ(serve.http_bind.port, 8080);
}

TEST(CommandLine, RefusesMalformedValues) {
  // The cases are a host without a port, a port above 65535, a negative count, a flag with no
  // value, serve with no source, a nonzero --port, serve without --http-bind, and no arguments at
  // all.
  const std::vector<std::vector<std::string_view>> cases{
      {"node", "run", "--status-socket", "127.0.0.1"},
      {"node", "run", "--status-socket", "127.0.0.1:65536"},
      {"node", "run", "--status-socket", "127.0.0.1:7071", "--free-mem-gb", "-1"},
      {"node", "run", "--status-socket", "127.0.0.1:7071", "--city"},
      {"serve", "--http-bind", "127.0.0.1:8080"},
      {"serve", "m", "--http-bind", "127.0.0.1:8080", "--port", "9"},
      {"serve", "m", "--port", "0"},
      {},
  };
  for (const auto& args : cases) {
    // The last argument labels each failing case.
    EXPECT_FALSE(parse(args)) << (args.empty() ? "(none)" : args.back());
  }
}

}  // namespace
}  // namespace tarnwick::standin
