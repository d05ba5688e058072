#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/standin_process.hpp"

namespace tarnwick::standin::testing {
namespace {

using namespace std::chrono_literals;

struct Refused {
  std::string program;
  std::vector<std::string> args;
  std::string message;
};

TEST(StandinCommandLine, RefusesWhatItDoesNotKnowWithExitCode2) {
  const std::vector<Refused> cases{
      {TARNWICK_STANDIN_PATH,
       {"node", "run", "--status-socket", "127.0.0.1:1", "--verbose", "--skip-input"},
       "unknown flag `--verbose`"},
      {TARNWICK_STANDIN_PATH, {"node", "walk"}, "unknown subcommand `node walk`"},
      {TARNWICK_STANDIN_PATH, {"login"}, "unknown subcommand `login`"},
      {TARNWICK_STANDIN_PATH,
       {"serve", "m", "--http-bind", "127.0.0.1:1", "--port", "0", "--tls"},
       "unknown flag `--tls`"},
      {TARNWICK_STANDIN_PATH, {"node", "run", "--skip-input"}, "--status-socket is required"},
      {TARNWICK_STANDIN_PATH,
       {"node", "run", "--status-socket", "127.0.0.1:1", "--free-mem-gb", "lots"},
       "--free-mem-gb takes a whole number"},
      {TARNWICK_COORDINATOR_STANDIN_PATH,
       {"--listen", "127.0.0.1:0", "--tls"},
       "unknown flag `--tls`"},
  };
  for (const Refused& refused : cases) {
    StandinProcess process(refused.program, refused.args);
    EXPECT_EQ(process.wait_for_exit(10s), 2) << refused.message;
    EXPECT_THAT(process.standard_error(), ::testing::HasSubstr(refused.message));
  }
}

}  // namespace
}  // namespace tarnwick::standin::testing
