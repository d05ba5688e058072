/*
 * Checks the tray's status line for each node state and rate, then the tray menu's entries and
 * what clicks on them do, using the recording shell as the shell.
 */
#include "tarnwick/desktop/tray.hpp"

#include <gtest/gtest.h>

#include "support/recording_shell.hpp"

namespace tarnwick::desktop {
namespace {

// Builds a record with telemetry only when a rate is given, so a nullopt rate means no telemetry
// at all rather than a zero rate.
core::NodeStatusSnapshot with_rate(core::NodeState state, std::optional<float> tokens_per_s) {
  core::NodeStatusSnapshot record;
  record.state = state;
  if (tokens_per_s) {
    record.telemetry.emplace();
    record.telemetry->tokens_per_s = *tokens_per_s;
  }
  return record;
}

TEST(TrayStatusLine, StatesAndRates) {
  using core::NodeState;
  struct Case {
    NodeState state;
    std::optional<float> rate;
    std::string text;
  };
  // Below 1000 the rate is rounded to a whole number with ties to even, so 2.5 gives 2. From 1000
  // up it is shown in thousands with one decimal, so 12345 gives 12.3k. 999.6 rounds to 1000 yet
  // has no k, so the cut-off applies to the unrounded rate. Zero, negative and NaN rates drop the
  // rate part.
  const Case cases[] = {
      {NodeState::offline, std::nullopt, "\u25CB  Offline"},
      {NodeState::connecting, std::nullopt, "\u25D0  Connecting\u2026"},
      {NodeState::joining, std::nullopt, "\u25CF  Waiting for a job"},
      {NodeState::idle, std::nullopt, "\u25CF  Waiting for a job"},
      {NodeState::draining, std::nullopt, "\u25D1  Going offline\u2026"},
      {NodeState::training, 1234.5f, "\u25CF  Training a model \u00B7 1.2k tok/s"},
      {NodeState::serving, 850.0f, "\u25CF  Serving inference \u00B7 850 tok/s"},
      {NodeState::training, 999.6f, "\u25CF  Training a model \u00B7 1000 tok/s"},
      {NodeState::training, 1000.0f, "\u25CF  Training a model \u00B7 1.0k tok/s"},
      {NodeState::training, 12345.0f, "\u25CF  Training a model \u00B7 12.3k tok/s"},
      {NodeState::training, 2500000.0f, "\u25CF  Training a model \u00B7 2500.0k tok/s"},
      {NodeState::training, 1250.0f, "\u25CF  Training a model \u00B7 1.2k tok/s"},  // tie: even
      {NodeState::training, 2.5f, "\u25CF  Training a model \u00B7 2 tok/s"},        // tie: even
      {NodeState::training, 0.4f, "\u25CF  Training a model \u00B7 0 tok/s"},
      {NodeState::training, 0.0f, "\u25CF  Training a model"},
      {NodeState::training, -3.0f, "\u25CF  Training a model"},
      {NodeState::training, std::numeric_limits<float>::quiet_NaN(), "\u25CF  Training a model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tray_status_line(with_rate(c.state, c.rate)), c.text);
  }
}

TEST(Tray, MenuHasItsSevenEntriesAndStartsOffline) {
  testing::RecordingShell shell;
  ASSERT_TRUE(setup_tray(shell).has_value());
  const auto menu = shell.menu();
  // Seven entries: status, a separator, go online, go offline, open, a separator and quit; each
  // separator is an empty optional.
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[0]->id, "status");
  EXPECT_EQ(menu[0]->text, "\u25CB  Offline");
  EXPECT_FALSE(menu[0]->enabled);
  EXPECT_FALSE(menu[1].has_value());
  EXPECT_EQ(menu[2]->text, "Go Online");
  EXPECT_EQ(menu[3]->text, "Go Offline");
  EXPECT_EQ(menu[4]->id, "open");
  EXPECT_EQ(menu[4]->text, "Open Tarnwick\u2026");
  EXPECT_FALSE(menu[5].has_value());
  EXPECT_EQ(menu[6]->id, "quit");
  EXPECT_EQ(menu[6]->text, "Quit Tarnwick");
  for (std::size_t i : {2u, 3u, 4u, 6u}) EXPECT_TRUE(menu[i]->enabled);
}

TEST(Tray, ClicksEmitShowOrQuit) {
  testing::RecordingShell shell;
  ASSERT_TRUE(setup_tray(shell).has_value());
  shell.click("online");
  shell.click("offline");
  shell.click("open");
  shell.click("open");
  shell.click("status");
  // Differs from quit only in case, so it must not exit.
  shell.click("Quit");  // ids compare exactly
  EXPECT_TRUE(shell.exit_codes().empty());
  shell.click("quit");

  const auto events = shell.events();
  // Only online and offline emit events, each with a JSON null payload. open shows the window once
  // per click, status does nothing, and quit exits with 0.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "tray-go-online");
  EXPECT_EQ(events[0].payload, "null");
  EXPECT_EQ(events[1].name, "tray-go-offline");
  EXPECT_EQ(events[1].payload, "null");
  EXPECT_EQ(shell.show_count(), 2);
  EXPECT_EQ(shell.exit_codes(), std::vector<int>{0});
}

}  // namespace
}  // namespace tarnwick::desktop
