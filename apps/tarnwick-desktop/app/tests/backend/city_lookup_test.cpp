/*
 * Tests the city lookup. city_from_answer reads a JSON body, geolocation_url picks its URL from
 * TARNWICK_GEO_URL or a built-in one, and lookup_city fetches against a loopback HTTP server
 * scripted per test. Every failure shown, whether bad body, stall, refusal or oversize, ends in
 * std::nullopt rather than an error.
 */
#include "tarnwick/desktop/city_lookup.hpp"

#include <gtest/gtest.h>

#include "fake_tool.hpp"
#include "loopback_http_server.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop {
namespace {

using home::testing::ScopedEnv;
using tarnwick::testing::LoopbackHttpServer;
using tarnwick::testing::ScriptedAnswer;

TEST(CityFromAnswer, OnlyATrimmedNonEmptyStringCounts) {
  struct Case {
    const char* body;
    std::optional<std::string> city;
  };
  // Only a top-level object whose "city" is a string with something left after trimming counts.
  // Trimming removes a non-breaking space and a tab as well as plain spaces. Trailing text or a
  // body that is not JSON refuses the whole answer.
  const Case cases[] = {
      {R"({"city":"Bergen"})", "Bergen"},
      {"{\"city\":\" \\u00a0Bergen an der See\\t\"}\n \r\t", "Bergen an der See"},
      {R"({"ip":"1.2.3.4","city":"Oslo","region":{"deep":[1,2]}})", "Oslo"},
      // A repeated name takes its last value, as in a browser.
      {R"({"city":"Oslo","city":"Rome"})", "Rome"},
      {R"({"city":"Oslo","city":null})", std::nullopt},
      {R"({"city":"   "})", std::nullopt},
      {R"({"city":null})", std::nullopt},
      {R"({"city":42})", std::nullopt},
      {R"(["city","Oslo"])", std::nullopt},
      {R"({"town":"Oslo"})", std::nullopt},
      {"", std::nullopt},
      {R"({"city":"Oslo"} trailing)", std::nullopt},
      {"<html>busy</html>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(city_from_answer(c.body), c.city);
  }
  // 200 nested brackets form valid JSON, but an array, so the answer is nullopt. The deep nesting
  // must not break the parse.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_EQ(city_from_answer(deep), std::nullopt);
}

TEST(GeolocationUrl, OverrideOrBuiltIn) {
  {
    // Passing std::nullopt unsets the variable for this scope, so the built-in URL is used.
    ScopedEnv geo("TARNWICK_GEO_URL", std::nullopt);
    const std::string url = geolocation_url();
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_TRUE(url.ends_with("/json/")) << url;
  }
  // The override is trimmed as well.
  ScopedEnv geo("TARNWICK_GEO_URL", " http://127.0.0.1:9/json/ ");
  EXPECT_EQ(geolocation_url(), "http://127.0.0.1:9/json/");
}

TEST(LookupCity, StatusIsNotExamined) {
  // A 500 status still yields the trimmed city.
  LoopbackHttpServer server(ScriptedAnswer::reply(500, R"({"city":"  Tromsø "})"));
  ScopedEnv geo("TARNWICK_GEO_URL", server.url("/json/"));
  EXPECT_EQ(core::testing::run(lookup_city()), std::optional<std::string>("Tromsø"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target, "/json/");
}

TEST(LookupCity, AnAnswerWithARepeatedNameGivesTheCity) {
  // Repeated names elsewhere in the object do not spoil the city.
  LoopbackHttpServer server(
      ScriptedAnswer::reply(200, R"({"ip":"1.2.3.4","ip":"1.2.3.4","city":"Rome"})"));
  ScopedEnv geo("TARNWICK_GEO_URL", server.url("/json/"));
  EXPECT_EQ(core::testing::run(lookup_city()), std::optional<std::string>("Rome"));
}

TEST(LookupCity, StalledServiceGivesNoCity) {
  ScriptedAnswer stalled = ScriptedAnswer::reply(200, R"({"city":"Oslo"})");
  // The server holds back its response head, so lookup_city must give up and return nullopt
  // instead of waiting.
  stalled.stall_before_head = true;
  LoopbackHttpServer server(stalled);
  ScopedEnv geo("TARNWICK_GEO_URL", server.url("/json/"));
  EXPECT_EQ(core::testing::run(lookup_city()), std::nullopt);
}

TEST(LookupCity, UnreachableOrOversizedGivesNoCity) {
  {
    // A closed loopback port refuses the connection.
    ScopedEnv geo(
        "TARNWICK_GEO_URL",
        "http://127.0.0.1:" + std::to_string(tarnwick::testing::closed_loopback_port()) + "/json/");
    EXPECT_EQ(core::testing::run(lookup_city()), std::nullopt);
  }
  // The 1 MiB padding pushes the body past the accepted size, so even a valid city gives nullopt.
  LoopbackHttpServer server(ScriptedAnswer::reply(
      200, R"({"city":"Oslo","pad":")" + std::string(1 << 20, 'x') + R"("})"));
  ScopedEnv geo("TARNWICK_GEO_URL", server.url("/json/"));
  EXPECT_EQ(core::testing::run(lookup_city()), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::desktop
