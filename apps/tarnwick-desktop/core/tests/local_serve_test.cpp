/*
 * Drives the local server lifecycle held in LocalServe. serve_start spawns serve_.program with
 * serve_args and passes a fresh 64-character lowercase hex token in TARNWICK_SERVE_LOCAL_TOKEN.
 * serve_poll notices a child that has ended, and local_serve_status feeds the JSON status. The
 * ServeStart fixture swaps the program for a shell script that writes its arguments and token into
 * files beside it. Tests read back what the child received, then stop it by creating a stop file.
 */
#include "tarnwick/core/local_serve.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "fake_tool.hpp"

namespace tarnwick::core {
namespace {

namespace asio = boost::asio;
using home::testing::read_file;
using home::testing::TempDir;
using home::testing::write_file;

// A loopback address that was free a moment ago.
std::string free_loopback_addr() {
  asio::io_context io;
  // Port 0 lets the system pick a port; the acceptor closes on return, which leaves the port free
  // for the test to hand out.
  asio::ip::tcp::acceptor listener(io, {asio::ip::make_address("127.0.0.1"), 0});
  return "127.0.0.1:" + std::to_string(listener.local_endpoint().port());
}

bool is_lower_hex(std::string_view text) {
  // An empty text also counts as lower hex.
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A server that records its arguments and token, then runs until the test creates "stop".
class ServeStart : public ::testing::Test {
 protected:
  ServeStart() {
    // The script prints one argument per line, so an empty argument becomes an empty line. It
    // prints the token without a newline, so the token file is exactly the token's length.
    serve_.program =
        testing::write_script(dir_.path() / "tarnwick",
                              "dir=$(dirname \"$0\")\n"
                              "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                              "printf '%s' \"$TARNWICK_SERVE_LOCAL_TOKEN\" > \"$dir/token\"\n"
                              "while [ ! -e \"$dir/stop\" ]; do sleep 0.02; done")
            .string();
    serve_.addr = free_loopback_addr();
  }

  std::filesystem::path file(const char* name) const { return dir_.path() / name; }
  // The token the child saw; its arguments are recorded before it.
  std::string child_token() const {
    EXPECT_TRUE(testing::eventually([&] {
      // Waiting for exactly 64 bytes avoids reading a token file the child is still writing.
      return std::filesystem::exists(file("token")) &&
             std::filesystem::file_size(file("token")) == 64;
    }));
    return read_file(file("token"));
  }
  void end_child() {
    write_file(file("stop"), "");
    // try_wait yields a value once the child has exited; until then the fixture keeps waiting.
    ASSERT_TRUE(testing::eventually([&] { return serve_.child->try_wait().value().has_value(); }));
    // Removing the files keeps a later start from reading this child's output.
    for (const char* name : {"stop", "args", "token"}) std::filesystem::remove(file(name));
  }
  std::string status_json() const {
    return serialize_local_serve_status(local_serve_status(serve_));
  }

  TempDir dir_;
  LocalServe serve_ = local_serve_defaults();
};

TEST(LocalServe, StartValuesAndCommandLine) {
  const LocalServe serve = local_serve_defaults();
  EXPECT_EQ(serve.program, "tarnwick");
  // Without a start, only the default endpoint is set.
  EXPECT_EQ(
      serialize_local_serve_status(local_serve_status(serve)),
      R"({"running":false,"source":null,"endpoint":"http://127.0.0.1:8080","token":null,"error":null})");
  EXPECT_EQ(serve_args("nanogpt-tiny", "127.0.0.1:8080"),
            (std::vector<std::string>{"serve", "nanogpt-tiny", "--http-bind", "127.0.0.1:8080",
                                      "--port", "0"}));
}

TEST_F(ServeStart, HandsTheTokenToTheChildAndRefusesASecondStart) {
  ASSERT_TRUE(serve_start(serve_, "nanogpt-tiny"));
  ASSERT_TRUE(serve_.token);
  const std::string token(serve_.token->view());
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(is_lower_hex(token));
  EXPECT_EQ(child_token(), token);
  EXPECT_EQ(read_file(file("args")),
            "serve\nnanogpt-tiny\n--http-bind\n" + serve_.addr + "\n--port\n0\n");
  EXPECT_EQ(status_json(), R"({"running":true,"source":"nanogpt-tiny","endpoint":"http://)" +
                               serve_.addr + R"(","token":")" + token + R"(","error":null})");

  // A second start is refused and keeps the first source, token and child.
  const auto second = serve_start(serve_, "other-model");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "a local server is already running \u2014 stop it first");
  EXPECT_EQ(serve_.token->view(), token);
  EXPECT_EQ(serve_.source, "nanogpt-tiny");
  EXPECT_EQ(child_token(), token);
}

TEST_F(ServeStart, EndedServerBlocksUntilPolledAndThenReportsWhy) {
  ASSERT_TRUE(serve_start(serve_, ""));
  const std::string first_token(serve_.token->view());
  EXPECT_EQ(child_token(), first_token);
  EXPECT_EQ(read_file(file("args")), "serve\n\n--http-bind\n" + serve_.addr + "\n--port\n0\n");
  end_child();

  EXPECT_EQ(serve_start(serve_, "m").error().text(),
            "a local server is already running \u2014 stop it first");
  // The first poll reports the exit and records last_error; the second has nothing new to report.
  EXPECT_TRUE(serve_poll(serve_));
  EXPECT_FALSE(serve_poll(serve_));
  EXPECT_EQ(status_json(), R"({"running":false,"source":null,"endpoint":"http://)" + serve_.addr +
                               R"(","token":null,"error":"the local server stopped unexpectedly )"
                               "\u2014 check the model source\"}");

  // A successful start clears last_error and issues a token different from the previous one.
  ASSERT_TRUE(serve_start(serve_, "m"));
  EXPECT_EQ(serve_.last_error, std::nullopt);
  EXPECT_NE(serve_.token->view(), first_token);
  EXPECT_EQ(child_token(), serve_.token->view());
}

TEST_F(ServeStart, TakenPortIsReportedWithTheFailureKind) {
  asio::io_context io;
  // Holding this acceptor open keeps the port taken for the whole test.
  asio::ip::tcp::acceptor other(io, {asio::ip::make_address("127.0.0.1"), 0});
  serve_.addr = "127.0.0.1:" + std::to_string(other.local_endpoint().port());
  serve_.last_error = "earlier failure";

  const auto result = serve_start(serve_, "nanogpt-tiny");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "port " + serve_.addr +
                                       " is already in use (address in use) \u2014 stop the other "
                                       "server or process first");
  EXPECT_EQ(result.error().code(), std::errc::address_in_use);
  EXPECT_FALSE(serve_.child);
  EXPECT_FALSE(serve_.token);
  // A failed start returns its error and leaves last_error as it was; the missing args file shows
  // the script never ran.
  EXPECT_EQ(serve_.last_error, "earlier failure");
  EXPECT_FALSE(std::filesystem::exists(file("args")));
}

TEST_F(ServeStart, UnusableAddressIsReportedWithTheFailureKind) {
  // Every address failure uses the same in-use wording, with the system's message for the failure
  // kind inside the parentheses. This holds whether the text does not parse, the port is out of
  // range or the address does not belong to this machine.
  const struct {
    std::string addr, kind;
  } cases[] = {
      {"not-an-address", "invalid input parameter"},
      {"127.0.0.1:99999", "invalid input parameter"},
      {"192.0.2.1:8080", "address not available"},  // not an address of this machine
  };
  for (const auto& c : cases) {
    serve_.addr = c.addr;
    EXPECT_EQ(serve_start(serve_, "m").error().text(),
              "port " + c.addr + " is already in use (" + c.kind +
                  ") \u2014 stop the other server or process first");
  }
  EXPECT_FALSE(serve_.child);
}

TEST_F(ServeStart, FailedSpawnShowsTheCommandLineAndChangesNothing) {
  serve_.program = (dir_.path() / "missing").string();
  serve_.last_error = "earlier failure";
  const auto result = serve_start(serve_, "nanogpt-tiny");
  ASSERT_FALSE(result);
  // The message shows the command line as one space-joined text in backticks, and the spawn error
  // is kept as the cause.
  EXPECT_EQ(result.error().text(), "spawn `" + serve_.program + " serve nanogpt-tiny --http-bind " +
                                       serve_.addr + " --port 0`");
  ASSERT_NE(result.error().cause(), nullptr);
  EXPECT_FALSE(serve_.child);
  EXPECT_FALSE(serve_.token);
  EXPECT_FALSE(serve_.source);
  EXPECT_EQ(serve_.last_error, "earlier failure");
}

}  // namespace
}  // namespace tarnwick::core
