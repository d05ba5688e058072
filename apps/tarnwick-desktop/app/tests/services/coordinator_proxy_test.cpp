/*
 * Checks how the coordinator proxy commands turn a coordinator's HTTP answers into a JSON text or
 * an error text. Each test starts a loopback server with a scripted answer and points a
 * ProxyEnvironment at it. It then builds an AppState holding only an HTTP client and calls the get
 * and post helpers, which run coordinator_get and coordinator_post on a pool of their own. It
 * checks the returned text or error, and it checks the requests the server recorded. The recorded
 * requests show whether anything was sent and in what form.
 */
#include "tarnwick/desktop/coordinator_proxy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "loopback_http_server.hpp"
#include "proxy_test_support.hpp"
#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/home/shared_config.hpp"

namespace tarnwick::desktop {
namespace {

using namespace std::chrono_literals;
using tarnwick::testing::LoopbackHttpServer;
using tarnwick::testing::ScriptedAnswer;
using testing::get;
using ::testing::HasSubstr;
using testing::post;
using testing::ProxyEnvironment;
using ::testing::StartsWith;
using testing::state_with_client;

// Largest body the proxy accepts, 2^20 bytes: CapsTheBodyDeclaredOrStreamed shows a body of
// exactly this size passes and one byte more fails.
constexpr std::size_t kCap = 1'048'576;
// Expected whenever no HTTP head arrives: nothing listening, a name that does not resolve, or a
// server silent until the total timeout.
constexpr char kUnreachable[] =
    "coordinator unreachable \u2014 is one running? (check the coordinator in Settings)";
constexpr char kTooLarge[] = "coordinator response too large";
// Expected when a 2xx body stops part way and the total timeout cuts the read.
constexpr char kBodyFailure[] = "error decoding response body";

// Expected for the 503 case, the status number embedded, for GET and POST alike.
std::string server_trouble(int status) {
  return "the coordinator's stats API is temporarily unavailable (" + std::to_string(status) +
         "). Your node's connection to the pool is separate and unaffected.";
}

// A JSON text of exactly `size` bytes: one string.
std::string json_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

// Records a failure and returns "" when the call unexpectedly succeeded, so a comparison with the
// expected text then fails too; the stream only evaluates `*result` in that case, when it holds a
// value.
std::string error_text(const Result<std::string>& result) {
  EXPECT_FALSE(result) << *result;
  return result ? "" : result.error().text();
}

// The strict reader's message for an empty text, whatever its wording.
std::string empty_body_message() { return parse_json("").error().text(); }

// A 2xx body is read by the strict parser: surrounding whitespace passes, text after the value
// fails with the parser's own message, and an empty 204 fails like an empty text. For 404 a GET
// reports "status path", while a POST reports the body, falling back to "status path" when it is
// empty. An invalid byte in the body becomes U+FFFD (EF BF BD). A 503 gets the friendly
// server_trouble text, and a 302 is returned as an error rather than followed.
TEST(CoordinatorProxy, SortsAnswersByStatus) {
  enum class Via { get, post, both };
  const struct {
    std::string name;
    ScriptedAnswer answer;
    Via via;
    std::optional<nlohmann::json> value;  // none: fails with `error`
    std::string error;
  } cases[] = {
      {"200 with JSON", ScriptedAnswer::reply(200, " {\"nodes\": [1, 2.5, null]}\n"), Via::both,
       nlohmann::json{{"nodes", {1, 2.5, nullptr}}}, ""},
      {"204", ScriptedAnswer::reply(204), Via::both, std::nullopt, empty_body_message()},
      {"200, text after the value", ScriptedAnswer::reply(200, "{} x"), Via::both, std::nullopt,
       parse_json("{} x").error().text()},
      {"404 to GET", ScriptedAnswer::reply(404, "not found"), Via::get, std::nullopt,
       "404 /v1/observability/jobs/list"},
      {"404 to POST with a body", ScriptedAnswer::reply(404, "not found"), Via::post, std::nullopt,
       "not found"},
      {"404 to POST, empty", ScriptedAnswer::reply(404), Via::post, std::nullopt,
       "404 /v1/observability/jobs/list"},
      {"400 to POST, not UTF-8", ScriptedAnswer::reply(400, " bad \xff\n"), Via::post, std::nullopt,
       " bad \xef\xbf\xbd\n"},
      {"503", ScriptedAnswer::reply(503, "down"), Via::both, std::nullopt, server_trouble(503)},
      {"302 is not followed",
       ScriptedAnswer::reply(302, "", true, {"Location: http://127.0.0.1:1/elsewhere"}), Via::get,
       std::nullopt, "302 /v1/observability/jobs/list"},
  };
  // Each case gets its own server and environment, both gone at the end of the iteration, so the
  // request count below is per case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(c.answer);
    const ProxyEnvironment environment(server.url(""));
    const AppState state = state_with_client();
    std::vector<Result<std::string>> results;
    // Via::both yields two results, a GET and then a POST, against the same server.
    if (c.via != Via::post) results.push_back(get(state, "/v1/observability/jobs/list"));
    if (c.via != Via::get) results.push_back(post(state, "/v1/observability/jobs/list", {}));
    for (const auto& result : results) {
      if (c.value) {
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(nlohmann::json::parse(*result), *c.value);
      } else {
        EXPECT_EQ(error_text(result), c.error);
      }
    }
    // Exactly one request reaches the server per call: nothing is retried.
    EXPECT_EQ(server.requests().size(), results.size());
  }
  // Pins that the empty-body expectation really is the parser's empty-input error and not some
  // other failure.
  EXPECT_THAT(empty_body_message(), HasSubstr("line 1 column 0"));
}

// A repeated name keeps the slot of its first appearance but the value of its last: "zeta" stays
// first with {"a":1}, and inside "alpha" the "y" stays before "b" with [4]. The proxy returns the
// result re-serialized without spaces, the same for GET and POST.
TEST(CoordinatorProxy, ARepeatedNameTakesItsLastValueAndMembersKeepTheirOrder) {
  LoopbackHttpServer server(
      ScriptedAnswer::reply(200, R"({"zeta":1,"alpha":{"y":2,"b":3,"y":[4]},"zeta":{"a":1}})"));
  const ProxyEnvironment environment(server.url(""));
  const AppState state = state_with_client();
  const std::string expected = R"({"zeta":{"a":1},"alpha":{"y":[4],"b":3}})";
  const auto got = get(state, "/v1/a");
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(*got, expected);
  const auto posted = post(state, "/v1/b", {});
  ASSERT_TRUE(posted) << posted.error().text();
  EXPECT_EQ(*posted, expected);
}

TEST(CoordinatorProxy, CapsTheBodyDeclaredOrStreamed) {
  // Declared sends Content-Length; streamed omits it, so the body ends only when the server closes
  // the connection. The cap must hold both ways.
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "declared" : "streamed");
    // json_of_size(kCap) is a quote, 1048574 'a' and a quote: 1048576 bytes in all.
    LoopbackHttpServer fits(ScriptedAnswer::reply(200, json_of_size(kCap), declared));
    LoopbackHttpServer too_long(ScriptedAnswer::reply(200, json_of_size(kCap + 1), declared));
    // One state serves both servers; only the environment, and so the API base, changes between
    // the two blocks.
    const AppState state = state_with_client();
    {
      const ProxyEnvironment environment(fits.url(""));
      const auto answer = get(state, "/v1/big");
      ASSERT_TRUE(answer) << answer.error().text();
      EXPECT_EQ(answer->size(), kCap);
    }
    // The inner block's environment is destroyed at its brace, so this one is the only base in
    // effect.
    const ProxyEnvironment environment(too_long.url(""));
    EXPECT_EQ(error_text(get(state, "/v1/big")), kTooLarge);
    // A null JSON body goes through the same cap as a GET.
    EXPECT_EQ(error_text(post(state, "/v1/big", nullptr)), kTooLarge);
  }
}

// No token means no Authorization header, while an empty token still sends "Bearer " with nothing
// after it. A POST carries its body as application/json.
TEST(CoordinatorProxy, SendsTheBearerTokenOnlyWhenGiven) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  const ProxyEnvironment environment(server.url(""));
  const AppState state = state_with_client();
  ASSERT_TRUE(get(state, "/v1/a"));
  ASSERT_TRUE(get(state, "/v1/b", ""));
  ASSERT_TRUE(post(state, "/v1/c", {{"k", "v"}}, "tok-123"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer ");
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].target, "/v1/c");
  EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
  EXPECT_EQ(nlohmann::json::parse(requests[2].body), (nlohmann::json{{"k", "v"}}));
}

// Refused bases and paths never open a connection. These are plain http to a remote name, the
// link-local metadata address, and a path starting with "@", which turns the base into user info
// so that the host becomes whatever follows. That last case also covers a second loopback server
// on another port.
TEST(CoordinatorProxy, RefusedAddressesAreNeverContacted) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  LoopbackHttpServer other(ScriptedAnswer::reply(200, "{}"));
  const AppState state = state_with_client();
  const struct {
    std::string base, path, error;
  } cases[] = {
      {"http://coordinator.example", "/v1/x", "a remote coordinator must use https (got http://)"},
      {"http://169.254.169.254/", "/v1/x",
       "refusing an internal / metadata coordinator address: 169.254.169.254"},
      // The path is appended as it stands; what counts is the host the request would reach.
      {server.url(""), "@10.0.0.1/v1/x",
       "refusing an internal / metadata coordinator address: 10.0.0.1"},
      {server.url(""), "@127.0.0.1:" + std::to_string(other.port()) + "/v1/x",
       "refusing a coordinator path that leads to another address: @127.0.0.1:" +
           std::to_string(other.port()) + "/v1/x"},
  };
  for (const auto& c : cases) {
    const ProxyEnvironment environment(c.base);
    EXPECT_EQ(error_text(get(state, c.path)), c.error) << c.base << c.path;
    EXPECT_EQ(error_text(post(state, c.path, {})), c.error) << c.base << c.path;
  }
  // Neither server saw a request, so the refusal happens before sending, even for a loopback
  // address.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(other.requests().empty());
}

// Spaces, quotes, angle brackets, backtick, braces, non-ASCII and DEL are percent-encoded in the
// path while "|" is kept. In the query "'" becomes %27, and the fragment is never sent. A
// backslash becomes "/" in the path but stays as it is in the query.
TEST(CoordinatorProxy, ThePathGoesOutEncodedAsTheUrlStandardEncodesIt) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  const ProxyEnvironment environment(server.url(""));
  const AppState state = state_with_client();
  const struct {
    std::string path, target;
  } cases[] = {
      {"/v1/jobs/a b", "/v1/jobs/a%20b"},
      {"/v1/\"<>`{}|\u00e9\x7f", "/v1/%22%3C%3E%60%7B%7D|%C3%A9%7F"},
      {"/v1/x?q=a b&n='1'#part two", "/v1/x?q=a%20b&n=%271%27"},
      {"/v1/a\\b?c\\d", "/v1/a/b?c\\d"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(get(state, c.path)) << c.path;
    ASSERT_TRUE(post(state, c.path, {})) << c.path;
  }
  const auto requests = server.requests();
  // Each case sent a GET and then a POST, so request i belongs to case i / 2.
  ASSERT_EQ(requests.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].target, cases[i / 2].target) << cases[i / 2].path;
  }
}

// The Unicode name must still end as an ordinary unresolved host, with the unreachable text for
// both methods, rather than as some other failure.
TEST(CoordinatorProxy, AUnicodeHostIsLookedUpByItsAsciiNameInTheCLocale) {
  // In the C locale libcurl cannot convert the name itself.
  const home::testing::ScopedLocale c_locale("C");
  const ProxyEnvironment environment("https://b\u00fccher.example");
  const AppState state = state_with_client();
  EXPECT_EQ(error_text(get(state, "/v1/x")), kUnreachable);
  EXPECT_EQ(error_text(post(state, "/v1/x", {})), kUnreachable);
}

// A shared settings file holding a byte that is not valid UTF-8 fails the call with "read <path>:
// …", and the server receives nothing.
TEST(CoordinatorProxy, AnUnreadableSettingsFileStopsTheCallBeforeSending) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  const ProxyEnvironment environment(server.url(""));
  home::testing::write_file(home::shared_config_path(), "target = \"\xff\"\n");
  const AppState state = state_with_client();
  EXPECT_THAT(error_text(get(state, "/v1/x")),
              StartsWith("read " + home::shared_config_path().string() + ": "));
  EXPECT_TRUE(server.requests().empty());
}

// The port of a server already destroyed, so nothing listens there and the connection is refused.
TEST(CoordinatorProxy, NoCoordinatorIsUnreachable) {
  std::uint16_t port = 0;
  {
    const LoopbackHttpServer closed(ScriptedAnswer::reply(200, "{}"));
    port = closed.port();
  }
  const ProxyEnvironment environment("http://127.0.0.1:" + std::to_string(port));
  const AppState state = state_with_client();
  EXPECT_EQ(error_text(get(state, "/v1/x")), kUnreachable);
}

// A 500 ms total timeout ends every stall. A server silent before its head counts as unreachable,
// and a 2xx body cut after three bytes is a body failure. A 404 cut after three bytes reports "404
// /v1/x" even to a POST, where a complete 404 body would have been returned as the error text.
TEST(CoordinatorProxy, AStalledAnswerEndsAtTheTotalTimeout) {
  ScriptedAnswer silent;
  silent.stall_before_head = true;
  ScriptedAnswer half_body = ScriptedAnswer::reply(200, "{\"nodes\": 1}");
  // Only the first three bytes of the body are sent before the server stalls.
  half_body.stall_after = 3;
  ScriptedAnswer refused_half_body = ScriptedAnswer::reply(404, "not found");
  refused_half_body.stall_after = 3;
  const struct {
    std::string name;
    ScriptedAnswer answer;
    std::string get_error, post_error;
  } cases[] = {
      {"no head", silent, kUnreachable, kUnreachable},
      {"2xx body stalls", half_body, kBodyFailure, kBodyFailure},
      {"404 body stalls", refused_half_body, "404 /v1/x", "404 /v1/x"},
  };
  // The connect timeout is longer than the total one, so the total timeout is what ends each
  // stalled call.
  const AppState state = state_with_client({.connect_timeout = 5s, .total_timeout = 500ms});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroying the server at the end of the iteration wakes its stalled worker.
    LoopbackHttpServer server(c.answer);
    const ProxyEnvironment environment(server.url(""));
    EXPECT_EQ(error_text(get(state, "/v1/x")), c.get_error);
    EXPECT_EQ(error_text(post(state, "/v1/x", {})), c.post_error);
  }
}

}  // namespace
}  // namespace tarnwick::desktop
