#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::standin {
namespace {

std::expected<Command, std::string> parse(std::vector<std::string_view> args) {
  return parse_command_line(args);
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
  const std::vector<std::vector<std::string_view>> cases{
      {"serve", "--http-bind", "127.0.0.1:8080"},
      {"serve", "m", "--http-bind", "127.0.0.1:8080", "--port", "9"},
      {"serve", "m", "--port", "0"},
      {"serve", "m", "--http-bind", "127.0.0.1:65536", "--port", "0"},
      {},
  };
  for (const auto& args : cases) {
    EXPECT_FALSE(parse(args)) << (args.empty() ? "(none)" : args.back());
  }
}

}  // namespace
}  // namespace tarnwick::standin
