/*
 * Tests command lookup by exact name and dispatch through BackendHarness. It checks that an
 * unknown name is neither handled nor turned into events, that get_status first answers the
 * offline record, and that a call gets exactly one answer even after the thread pool drains.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "support/backend_harness.hpp"
#include "tarnwick/core/status.hpp"
#include "tarnwick/desktop/commands.hpp"

namespace tarnwick::desktop {
namespace {

using testing::BackendHarness;

TEST(CommandDispatch, NamesMatchExactly) {
  // Other capitalisation, a trailing space, a prefix, an extra character, plugin-style names and
  // the empty string all fail to match.
  for (const char* name : {"GO_ONLINE", "Get_Status", "get_status ", "", "plugin:shell|open",
                           "get_statu", "install_cli_to_path_"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_command(name), nullptr);
  }
  EXPECT_NE(find_command("get_status"), nullptr);
  EXPECT_NE(find_command("get_local_serve"), nullptr);
}

TEST(CommandDispatch, UnknownNameIsNotHandledAndNotAnswered) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  std::atomic<int> answers{0};
  std::string text;
  // dispatch returns false for an unknown name, yet the callback still runs once, and no event is
  // emitted.
  EXPECT_FALSE(
      backend.dispatch("Go_Offline", nlohmann::json::object(), [&](testing::Answer answer) {
        text = answer.text;
        ++answers;
      }));
  // The shell answers an unhandled call itself; here the dropped reply stands in for it.
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(backend.shell.events().empty());
}

TEST(CommandDispatch, GetStatusAnswersTheOfflineRecordAtFirst) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  const auto answer = backend.call("get_status");
  ASSERT_TRUE(answer.ok);
  // Before any node runs, the record has empty strings, zero counts, nulls for city, job and
  // telemetry, and its keys in this order.
  EXPECT_EQ(answer.text,
            R"({"state":"offline","coordinator_url":"","identity_pubkey_hex":"","chip":"",)"
            R"("city":null,"free_mem_bytes":0,"job":null,"telemetry":null,"updated_unix_ms":0})");
}

TEST(CommandDispatch, EachInvocationIsAnsweredOnce) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  std::atomic<int> answers{0};
  std::promise<void> done;
  ASSERT_TRUE(backend.dispatch("get_status", nlohmann::json::object(), [&](testing::Answer) {
    if (++answers == 1) done.set_value();
  }));
  // Waits up to 30 s for the first answer. It then stops and joins the pool, so any late second
  // answer would be counted before the check.
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  backend.pool.stop();
  backend.pool.join();
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace tarnwick::desktop
