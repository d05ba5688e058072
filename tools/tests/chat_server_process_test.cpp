#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "support/standin_process.hpp"

namespace tarnwick::standin::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::string_view token = "s3cret-token";
constexpr std::string_view app_origin = "tarnwick://localhost";

class ChatServerTest : public ::testing::Test {
 protected:
  ChatServerTest()
      : port_(free_loopback_port()),
        server_(TARNWICK_STANDIN_PATH,
                {"serve", "nanogpt-tiny", "--http-bind", loopback_address(port_), "--port", "0"},
                {{"TARNWICK_SERVE_LOCAL_TOKEN", std::string(token)}}),
        client_("127.0.0.1", port_) {
    client_.set_read_timeout(10);
  }

  void SetUp() override {
    // If the server never starts accepting, its standard error is printed with the failure.
    ASSERT_TRUE(server_.wait_until_accepting(port_, 10s)) << server_.standard_error();
  }

  httplib::Result chat(std::string_view bearer) {
    // The non-ASCII user message checks that the text survives the JSON encoding and the streaming
    // unchanged.
    const nlohmann::json body = {{"model", "qwen3-8b"},
                                 {"messages", {{{"role", "user"}, {"content", "Wie gehts? ☕"}}}},
                                 {"stream", true}};
    const httplib::Headers headers{{"Authorization", "Bearer " + std::string(bearer)},
                                   {"Origin", std::string(app_origin)}};
    return client_.Post("/v1/chat/completions", headers, body.dump(), "application/json");
  }

  std::uint16_t port_;
  StandinProcess server_;
  httplib::Client client_;
};

// The text that the app's chat client would show: the deltas of the data lines up to [DONE].
std::string streamed_text(std::string_view body, bool& done) {
  std::string text;
  done = false;
  std::size_t start = 0;
  // Stops at the first [DONE] and skips lines that do not start with "data: ". A last line with no
  // line feed is still read.
  while (start < body.size() && !done) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("data: ")) continue;
    const std::string_view payload = line.substr(6);
    if (payload == "[DONE]") {
      done = true;
    } else {
      // Each payload must be a delta chunk whose content is a string; otherwise nlohmann throws
      // and the test fails.
      text += nlohmann::json::parse(payload)["choices"][0]["delta"]["content"].get<std::string>();
    }
  }
  return text;
}

TEST_F(ChatServerTest, StreamsTheAnswerWordByWordWithTheRightToken) {
  const auto response = chat(token);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_EQ(response->get_header_value("Access-Control-Allow-Origin"), app_origin);
  bool done = false;
  const std::string text = streamed_text(response->body, done);
  EXPECT_TRUE(done);
  // The answer names both the source given on the command line and the model named in the request
  // body.
  EXPECT_THAT(text, HasSubstr("nanogpt-tiny as qwen3-8b"));
  EXPECT_THAT(text, HasSubstr("You wrote: Wie gehts? ☕"));
  // More than 20 line feeds show that the answer arrived as many events rather than one.
  EXPECT_GT(std::count(response->body.begin(), response->body.end(), '\n'), 20)
      << "one event per word";
}

TEST_F(ChatServerTest, RefusesAWrongOrMissingTokenWithAReadable401) {
  // A token differing only in letter case, an empty token, and the right token with extra text
  // after it must all fail, so the comparison is exact, neither case-blind nor a prefix match.
  for (const std::string_view bearer : {"s3cret-tokeN", "", "s3cret-token-and-more"}) {
    const auto response = chat(bearer);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401) << bearer;
    // The page must be able to read the refusal to show its status.
    EXPECT_EQ(response->get_header_value("Access-Control-Allow-Origin"), app_origin);
  }
  // This request sends no Authorization and no Origin header at all.
  const auto unauthenticated = client_.Post("/v1/chat/completions", "{}", "application/json");
  ASSERT_TRUE(unauthenticated);
  EXPECT_EQ(unauthenticated->status, 401);
}

TEST_F(ChatServerTest, AnswersTheCorsPreflightForTheAppsOrigin) {
  const auto response = client_.Options(
      "/v1/chat/completions", {{"Origin", std::string(app_origin)},
                               {"Access-Control-Request-Method", "POST"},
                               {"Access-Control-Request-Headers", "authorization,content-type"}});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 204);
  EXPECT_EQ(response->get_header_value("Access-Control-Allow-Origin"), app_origin);
  EXPECT_THAT(response->get_header_value("Access-Control-Allow-Methods"), HasSubstr("POST"));
  EXPECT_THAT(response->get_header_value("Access-Control-Allow-Headers"),
              HasSubstr("authorization"));
  EXPECT_THAT(response->get_header_value("Access-Control-Allow-Headers"),
              HasSubstr("content-type"));
}

TEST_F(ChatServerTest, GrantsNoOtherOrigin) {
  const auto response = client_.Options(
      "/v1/chat/completions",
      {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(response);
  // A preflight from any other origin must get no Allow-Origin header at all.
  EXPECT_FALSE(response->has_header("Access-Control-Allow-Origin"));
}

TEST(ChatServerStart, FailsWhenTheAddressIsTaken) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  StandinProcess server(TARNWICK_STANDIN_PATH,
                        {"serve", "nanogpt-tiny", "--http-bind",
                         loopback_address(ntohs(address.sin_port)), "--port", "0"},
                        {{"TARNWICK_SERVE_LOCAL_TOKEN", "t"}});
  const auto exit_code = server.wait_for_exit(10s);
  ::close(listener);
  ASSERT_TRUE(exit_code);
  EXPECT_NE(*exit_code, 0);
  EXPECT_THAT(server.standard_error(), HasSubstr("cannot listen"));
}

}  // namespace
}  // namespace tarnwick::standin::testing
