/*
 * Checks that HttpClient takes its proxy from the proxy environment variables, that a no-proxy
 * entry for the host overrides them, and what target a proxied request carries. Two loopback
 * servers play the proxy and the destination. Each answers with a different body, so the body
 * received shows which one the request reached. The fixture clears every proxy variable before
 * each test and restores the caller's values afterwards, so each case sees only the variables it
 * sets itself. A second test checks that a non-ASCII host and a space in the path reach the proxy
 * in ASCII form under the C locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http_client_test_support.hpp"
#include "loopback_http_server.hpp"
#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedAnswer;

// Both lower- and upper-case spellings are listed because each is cleared and restored on its own;
// any one left set would change which server a case reaches.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Starts every test with no proxy variable set and puts the caller's back afterwards.
class HttpClientProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kProxyVariables) {
      // Only variables that were set get saved, so TearDown leaves unset the ones that started
      // unset.
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Everything is unset first, so a variable set by a test but absent before the test stays
    // unset.
    for (const char* name : kProxyVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> saved_;
};

struct ProxyCase {
  // Pairs are set in this order before the client is created, and are unset again after the case.
  std::vector<std::pair<const char*, std::string>> variables;  // "{proxy}" stands for the proxy
  bool through_proxy;
};

TEST_F(HttpClientProxyTest, ProxyComesFromTheEnvironment) {
  LoopbackHttpServer proxy(ScriptedAnswer::reply(200, "from the proxy"));
  LoopbackHttpServer server(ScriptedAnswer::reply(200, "from the server"));
  const std::vector<ProxyCase> cases = {
      {{{"http_proxy", "{proxy}"}}, true},
      {{{"HTTP_PROXY", "{proxy}"}}, true},
      {{{"ALL_PROXY", "{proxy}"}}, true},
      {{{"all_proxy", "{proxy}"}}, true},
      {{{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"http_proxy", "{proxy}"}, {"no_proxy", "127.0.0.1"}}, false},
      {{}, false},
  };
  for (const ProxyCase& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.variables) {
      const std::string set = value == "{proxy}" ? proxy.url("") : value;
      ::setenv(name, set.c_str(), 1);
      trace += std::string(name) + "=" + set + " ";
    }
    // The trace lists the variables that were set, so a failing case names its environment.
    SCOPED_TRACE(trace);
    {
      // The client is created after the variables are set and destroyed in this inner scope before
      // they are unset, so no client outlives its case's environment.
      auto client = HttpClient::create();
      ASSERT_TRUE(client.has_value());
      const auto result = send_and_wait(**client, get(server.url("/v1/stats")));
      ASSERT_TRUE(result.has_value()) << result.error().text();
      ASSERT_TRUE(result->body.has_value());
      EXPECT_EQ(*result->body, c.through_proxy ? "from the proxy" : "from the server");
    }
    for (const auto& [name, value] : c.variables) ::unsetenv(name);
  }
  // A proxy sees the whole URL as the request target.
  const auto seen = proxy.requests();
  // Four cases go through the proxy, so it must have seen requests; each target must be the
  // destination's absolute URL, not just its path.
  ASSERT_FALSE(seen.empty());
  for (const auto& request : seen) EXPECT_EQ(request.target, server.url("/v1/stats"));
}

TEST_F(HttpClientProxyTest, AUnicodeHostIsSentByItsAsciiNameInTheCLocale) {
  LoopbackHttpServer proxy(ScriptedAnswer::reply(200, "from the proxy"));
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  // In the C locale libcurl cannot convert the name itself.
  const home::testing::ScopedLocale c_locale("C");
  auto client = HttpClient::create();
  ASSERT_TRUE(client.has_value());
  // The host holds a non-ASCII letter and the path holds a space; the proxy must receive the
  // punycode host name and the space encoded as %20.
  const auto result = send_and_wait(**client, get("http://B\u00fccher.example/v1/a b"));
  ASSERT_TRUE(result.has_value()) << result.error().text();
  // Exactly one request is expected, so the target check below applies to the only request sent.
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://xn--bcher-kva.example/v1/a%20b");
}

}  // namespace
}  // namespace tarnwick::desktop
