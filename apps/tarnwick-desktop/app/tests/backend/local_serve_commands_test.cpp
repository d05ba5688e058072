// The local server commands through the command layer, with the stand-in tool as the server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "fake_tool.hpp"
#include "support/backend_harness.hpp"
#include "support/log_capture.hpp"

namespace tarnwick::desktop {
namespace {

using nlohmann::json;
using testing::BackendHarness;

// Reads get_local_serve as JSON. A failed answer is reported, but parsing still runs on its text.
json serve_status(BackendHarness& backend) {
  const auto answer = backend.call("get_local_serve");
  EXPECT_TRUE(answer.ok) << answer.text;
  return json::parse(answer.text);
}

// Before any start, every field but the endpoint is null or false. The endpoint is built from the
// harness's serve address even when nothing runs.
TEST(LocalServeCommands, NothingRunsAtFirst) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  EXPECT_EQ(serve_status(backend), json({{"running", false},
                                         {"source", nullptr},
                                         {"endpoint", "http://" + backend.serve_address},
                                         {"token", nullptr},
                                         {"error", nullptr}}));
}

// Starts, refuses a second start, then stops. The token is 64 lowercase hex characters, and the
// refused start leaves the first source in place. A stop clears source, token and error alike.
TEST(LocalServeCommands, StartTwiceThenStop) {
  testing::LogCapture log;
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  const auto started = backend.call("start_local_serve", {{"source", "tiny-model"}});
  ASSERT_TRUE(started.ok) << started.text;
  EXPECT_EQ(started.text, "null");

  const json running = serve_status(backend);
  EXPECT_EQ(running["running"], true);
  EXPECT_EQ(running["source"], "tiny-model");
  const std::string token = running["token"].get<std::string>();
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));

  const auto again = backend.call("start_local_serve", {{"source", "other"}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, "a local server is already running \u2014 stop it first");
  EXPECT_EQ(serve_status(backend)["source"], "tiny-model");

  EXPECT_EQ(backend.call("stop_local_serve").text, "null");
  const json stopped = serve_status(backend);
  EXPECT_EQ(stopped["running"], false);
  EXPECT_TRUE(stopped["source"].is_null());
  EXPECT_TRUE(stopped["token"].is_null());
  EXPECT_TRUE(stopped["error"].is_null());
  // The token is for the page only.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(token), std::string::npos);
}

// Even after try_wait shows the held child has ended, start is refused until get_local_serve
// reports the end. From then on the status carries the error text, a stop keeps it, and only the
// next successful start clears it.
TEST(LocalServeCommands, ServerThatEndsByItselfIsReportedUntilTheNextStart) {
  home::testing::TempDir tools;
  // Ends at once, except for the source "stays-up": that server runs until the harness drops it,
  // so the status read after the next start cannot race its end.
  BackendHarness backend(core::testing::write_script(
      tools.path() / "tool", "[ \"$2\" = stays-up ] || exit 3\nexec sleep 600"));
  ASSERT_TRUE(backend.call("start_local_serve", {{"source", ""}}).ok);

  // An ended server that has not been polled still blocks a start.
  ASSERT_TRUE(core::testing::eventually([&] {
    // Checked under the local_serve lock, taken through the harness pool.
    return testing::with_locked(
        backend.pool, *backend.state->local_serve,
        [](core::LocalServe& serve) { return serve.child && serve.child->try_wait().value(); });
  }));
  EXPECT_EQ(backend.call("start_local_serve", {{"source", "x"}}).text,
            "a local server is already running \u2014 stop it first");

  const std::string stopped_text =
      "the local server stopped unexpectedly \u2014 check the model source";
  const json ended = serve_status(backend);
  EXPECT_EQ(ended["running"], false);
  EXPECT_TRUE(ended["source"].is_null());
  EXPECT_TRUE(ended["token"].is_null());
  EXPECT_EQ(ended["error"], stopped_text);

  EXPECT_EQ(backend.call("stop_local_serve").text, "null");
  EXPECT_EQ(serve_status(backend)["error"], stopped_text);

  ASSERT_TRUE(backend.call("start_local_serve", {{"source", "stays-up"}}).ok);
  const json restarted = serve_status(backend);
  EXPECT_EQ(restarted["running"], true);
  EXPECT_EQ(restarted["source"], "stays-up");
  EXPECT_TRUE(restarted["error"].is_null());
}

// The command layer checks the type and presence of source, so neither refusal starts a server and
// running stays false.
TEST(LocalServeCommands, SourceOfTheWrongKindIsRefusedBeforeAnyStart) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  const auto refused = backend.call("start_local_serve", {{"source", 5}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text,
            "invalid args `source` for command `start_local_serve`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(backend.call("start_local_serve", json::object()).text,
            "invalid args `source` for command `start_local_serve`: command start_local_serve "
            "missing required key source");
  EXPECT_EQ(serve_status(backend)["running"], false);
}

}  // namespace
}  // namespace tarnwick::desktop
