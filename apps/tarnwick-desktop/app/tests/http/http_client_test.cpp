/*
 * Tests HttpClient against scripted loopback servers. Completed exchanges of any status must keep
 * their status and body, and the body cap must hold whether the length is declared or streamed.
 * Failures before and after the response head must map to different HttpFailure codes. Invalid
 * requests must be refused before anything is sent, and the per-request hooks url_check and
 * read_body can veto a URL or skip a body. Most tests go through send_and_wait; the last two check
 * that concurrent callers resume on their own executors and that destroying the client fails a
 * pending request.
 */
#include "tarnwick/desktop/http_client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http_client_test_support.hpp"
#include "loopback_http_server.hpp"

namespace tarnwick::desktop {
namespace {

using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using testing::ScriptedAnswer;

// The body limit the client must enforce: a body of 1,048,576 bytes is kept, and one of 1,048,577
// ends in body_too_large.
constexpr std::size_t kCap = 1'048'576;

// A failed creation is recorded as a test failure without stopping the test, and the caller then
// gets a null pointer.
std::shared_ptr<HttpClient> make_client(HttpClientOptions options = {}) {
  auto client = HttpClient::create(options);
  EXPECT_TRUE(client.has_value());
  return client ? *client : nullptr;
}

// Short limits, so that the stall tests end quickly.
HttpClientOptions short_timeouts() {
  // The 1.5 s total limit is shorter than the connect limit, so it is the one that ends any stall.
  return {.connect_timeout = std::chrono::milliseconds(2000),
          .total_timeout = std::chrono::milliseconds(1500)};
}

struct CompletedCase {
  const char* name;
  ScriptedAnswer answer;
  long status;
  std::string body;
};

TEST(HttpClientTest, CompletedExchangesKeepStatusAndBody) {
  // A third reply argument of false leaves out the declared length, so the body is read until the
  // connection closes; the 302 expects its own status and body, which shows the Location is not
  // followed.
  const std::vector<CompletedCase> cases = {
      {"200 with a body", ScriptedAnswer::reply(200, "{\"ok\":true}"), 200, "{\"ok\":true}"},
      {"200 read to the close", ScriptedAnswer::reply(200, "no length", false), 200, "no length"},
      {"204", ScriptedAnswer::reply(204), 204, ""},
      {"404 with a body", ScriptedAnswer::reply(404, "not found"), 404, "not found"},
      {"404 without a body", ScriptedAnswer::reply(404), 404, ""},
      {"503", ScriptedAnswer::reply(503, "busy"), 503, "busy"},
      {"302 not followed", ScriptedAnswer::reply(302, "moved", true, {"Location: /elsewhere"}), 302,
       "moved"},
  };
  auto client = make_client();
  for (const CompletedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so requests() holds only this case's request.
    LoopbackHttpServer server(c.answer);
    const auto result = send_and_wait(*client, get(server.url("/v1/pool")));
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_EQ(result->status, c.status);
    ASSERT_TRUE(result->body.has_value()) << result->body.error().text();
    EXPECT_EQ(*result->body, c.body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/pool");
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
  }
}

TEST(HttpClientTest, BodyCapHoldsForDeclaredAndStreamedBodies) {
  auto client = make_client();
  // Each framing is tried exactly at the limit and one byte over. Over the limit the exchange
  // still succeeds with status 200, and only the body carries the failure.
  for (const bool declared : {true, false}) {
    for (const std::size_t size : {kCap, kCap + 1}) {
      SCOPED_TRACE(std::to_string(size) + (declared ? " declared" : " streamed"));
      LoopbackHttpServer server(ScriptedAnswer::reply(200, std::string(size, 'x'), declared));
      const auto result = send_and_wait(*client, get(server.url()));
      ASSERT_TRUE(result.has_value()) << result.error().text();
      EXPECT_EQ(result->status, 200);
      if (size == kCap) {
        ASSERT_TRUE(result->body.has_value()) << result->body.error().text();
        EXPECT_EQ(result->body->size(), kCap);
      } else {
        ASSERT_FALSE(result->body.has_value());
        EXPECT_EQ(result->body.error().code(), HttpFailure::body_too_large);
      }
    }
  }
}

struct InterruptedCase {
  const char* name;
  bool before_head;
  bool close;           // the connection closes instead of stalling
  HttpFailure failure;  // of the exchange before the head, else of the body
};

TEST(HttpClientTest, InterruptionsBeforeAndAfterTheHeadAreToldApart) {
  // A stall before the head runs into the time-out and counts as unreachable, while a close there
  // is request_failed. Once the head has arrived, both kinds of interruption end as body_failed on
  // a 200 response.
  const std::vector<InterruptedCase> cases = {
      {"stall before the head", true, false, HttpFailure::unreachable},
      {"close before the head", true, true, HttpFailure::request_failed},
      {"stall in the body", false, false, HttpFailure::body_failed},
      {"close in the body", false, true, HttpFailure::body_failed},
  };
  auto client = make_client(short_timeouts());
  for (const InterruptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAnswer answer = ScriptedAnswer::reply(200, std::string(1000, 'x'));
    answer.stall_before_head = c.before_head;
    // Only the body cases get a stall point, at 10 within the 1000-byte body.
    if (!c.before_head) answer.stall_after = 10;
    answer.close_at_stall = c.close;
    LoopbackHttpServer server(answer);
    const auto result = send_and_wait(*client, get(server.url()));
    if (c.before_head) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().code(), c.failure);
      // Failures before the head name the request URL in their text.
      EXPECT_THAT(result.error().text(), ::testing::HasSubstr(server.url()));
      continue;
    }
    // After the head the exchange itself succeeds, and the failure sits in the body alone.
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_EQ(result->status, 200);
    ASSERT_FALSE(result->body.has_value());
    EXPECT_EQ(result->body.error().code(), c.failure);
  }
}

TEST(HttpClientTest, RefusedConnectionIsUnreachable) {
  auto client = make_client();
  // A loopback port with nothing listening, so the connection is refused.
  const std::string url =
      "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/";
  const auto result = send_and_wait(*client, get(url));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), HttpFailure::unreachable);
}

TEST(HttpClientTest, InvalidRequestsSendNothing) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  HttpRequest put = get(server.url());
  put.method = "PUT";
  HttpRequest split_header = get(server.url());
  // A CR LF inside one header value would start a second header line; the request must be refused
  // instead of being sent.
  split_header.headers.emplace_back("Authorization: Bearer a\r\nX-Injected: 1");
  const std::vector<std::pair<const char*, HttpRequest>> cases = {
      {"ftp scheme", get("ftp://" + authority + "/")},
      {"file scheme", get("file:///etc/passwd")},
      {"no scheme", get(authority + "/")},
      {"not a URL", get("http://")},
      {"NUL in the host", get("http://127.0.0.1" + std::string(1, '\0') +
                              ".example:" + std::to_string(server.port()) + "/")},
      {"method", put},
      {"line break in a header", split_header},
  };
  auto client = make_client();
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    const auto result = send_and_wait(*client, request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), HttpFailure::invalid_request);
  }
  // No case reaches the server, not even those whose authority points at it.
  EXPECT_TRUE(server.requests().empty());
}

// Reads the host that libcurl parsed from the URL handle and returns an empty string if that
// fails. The buffer from curl_url_get is copied and then released with curl_free.
std::string parsed_host(CURLU& url) {
  char* host = nullptr;
  if (curl_url_get(&url, CURLUPART_HOST, &host, 0) != CURLUE_OK) return "";
  std::string copy(host);
  curl_free(host);
  return copy;
}

TEST(HttpClientTest, UrlCheckJudgesTheHostTheConnectionGoesTo) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  auto client = make_client();
  // A reader that took the authority up to its first colon would see a different host.
  HttpRequest request =
      get("http://coordinator.example:1@127.0.0.1:" + std::to_string(server.port()) + "/");
  std::string seen;
  // The check receives the parsed CURLU; a returned message refuses the request with
  // invalid_request and becomes its error text.
  request.url_check = [&seen](CURLU& url) -> std::optional<std::string> {
    seen = parsed_host(url);
    return "refusing " + seen;
  };
  const auto refused = send_and_wait(*client, request);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), HttpFailure::invalid_request);
  EXPECT_EQ(refused.error().text(), "refusing 127.0.0.1");
  EXPECT_TRUE(server.requests().empty());

  // An empty optional lets the same request through.
  request.url_check = [](CURLU&) { return std::optional<std::string>(); };
  const auto allowed = send_and_wait(*client, request);
  ASSERT_TRUE(allowed.has_value()) << allowed.error().text();
  EXPECT_EQ(allowed->status, 200);
}

TEST(HttpClientTest, DeclinedBodyEndsTheExchangeAtTheHead) {
  // The body never comes: reading it would end in the total time-out, not in the head's answer.
  ScriptedAnswer answer = ScriptedAnswer::reply(503, "temporarily unavailable");
  answer.stall_after = 0;
  LoopbackHttpServer server(answer);
  auto client = make_client();
  HttpRequest request = get(server.url());
  long asked = 0;
  // read_body is given the status from the head; returning false, here for 503, ends the exchange
  // with body_skipped instead of waiting out the stalled body.
  request.read_body = [&asked](long status) {
    asked = status;
    return status < 500;
  };
  const auto result = send_and_wait(*client, request);
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(asked, 503);
  EXPECT_EQ(result->status, 503);
  ASSERT_FALSE(result->body.has_value());
  EXPECT_EQ(result->body.error().code(), HttpFailure::body_skipped);
}

TEST(HttpClientTest, PostSendsBodyAndHeadersAsGiven) {
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "{}"));
  auto client = make_client();
  HttpRequest request = get(server.url("/v1/login?x=1"));
  request.method = "POST";
  request.body = R"({"account":"alice","signature":"c2ln"})";
  request.headers.emplace_back("Content-Type: application/json");
  // A header with an empty token must reach the server with its trailing space intact.
  request.headers.emplace_back("Authorization: Bearer ");
  const auto result = send_and_wait(*client, request);
  ASSERT_TRUE(result.has_value()) << result.error().text();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& received = requests[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/v1/login?x=1");
  EXPECT_EQ(received.body, *request.body);
  EXPECT_EQ(received.header("Content-Type"), "application/json");
  EXPECT_EQ(received.header("Authorization"), "Bearer ");

  // A POST without a body must still send Content-Length: 0.
  HttpRequest empty = get(server.url("/v1/logout"));
  empty.method = "POST";
  const auto emptied = send_and_wait(*client, empty);
  ASSERT_TRUE(emptied.has_value()) << emptied.error().text();
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].method, "POST");
  EXPECT_EQ(server.requests()[1].header("Content-Length"), "0");
}

TEST(HttpClientTest, ConcurrentRequestsFromSeveralThreadsAllComplete) {
  LoopbackHttpServer server([](const ReceivedRequest& request) {
    return ScriptedAnswer::reply(200, "answer to " + request.target);
  });
  // The callers' contexts outlive the client's use of them (see HttpClient): this pool outlives
  // the client, and each caller thread joins its own pool before destroying it.
  boost::asio::thread_pool pool(4);
  auto client = make_client();
  // Counts coroutines that resumed off the executor they were started on; every one must resume
  // where it began.
  std::atomic<int> resumed_elsewhere = 0;
  const auto one =
      [&](int index,
          boost::asio::thread_pool::executor_type executor) -> boost::asio::awaitable<std::string> {
    auto result = co_await client->send(get(server.url("/n/" + std::to_string(index))));
    if (!executor.running_in_this_thread()) ++resumed_elsewhere;
    if (!result || !result->body) co_return "failed";
    co_return *result->body;
  };
  // Callers on the pool and on threads of their own, all at once.
  std::vector<std::future<std::string>> answers;
  // 48 calls from the shared pool plus 4 from threads with pools of their own make the 52 requests
  // checked at the end.
  for (int index = 0; index < 48; ++index) {
    answers.push_back(
        boost::asio::co_spawn(pool, one(index, pool.get_executor()), boost::asio::use_future));
  }
  std::vector<std::thread> callers;
  std::vector<std::promise<std::string>> direct(4);
  for (int index = 0; index < 4; ++index) {
    answers.push_back(direct[static_cast<std::size_t>(index)].get_future());
    callers.emplace_back([&, index] {
      boost::asio::thread_pool own(1);
      auto answer =
          boost::asio::co_spawn(own, one(100 + index, own.get_executor()), boost::asio::use_future)
              .get();
      own.join();
      direct[static_cast<std::size_t>(index)].set_value(std::move(answer));
    });
  }
  for (std::size_t index = 0; index < answers.size(); ++index) {
    // Answers 0 to 47 came from paths /n/0 to /n/47, and answers 48 to 51 came from /n/100 to
    // /n/103; for example, index 50 gives 100 + 50 − 48 = 102.
    const int path = index < 48 ? static_cast<int>(index) : static_cast<int>(100 + index - 48);
    EXPECT_EQ(answers[index].get(), "answer to /n/" + std::to_string(path));
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(resumed_elsewhere, 0);
  EXPECT_EQ(server.requests().size(), 52u);
}

TEST(HttpClientTest, DestroyingTheClientFailsPendingRequests) {
  ScriptedAnswer answer;
  // A default answer that stalls before the head keeps the request pending.
  answer.stall_before_head = true;
  LoopbackHttpServer server(answer);
  boost::asio::thread_pool pool(1);  // outlives the client, also when an assertion ends the test
  auto client = make_client();
  auto pending =
      boost::asio::co_spawn(pool, client->send(get(server.url())), boost::asio::use_future);
  // Waits until the server holds the request, so the client goes away mid-exchange rather than
  // before anything is sent.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Drops the test's reference to the client; the pending send must then complete with
  // client_stopped.
  client.reset();
  const auto result = pending.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), HttpFailure::client_stopped);
}

}  // namespace
}  // namespace tarnwick::desktop
