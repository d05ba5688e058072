/*
 * Builds the tray menu, routes its clicks to shell actions, and renders the node status line shown
 * as the menu's first, disabled item. setup_tray hands the menu and a click callback to the shell.
 * The callback maps item ids to emitted events, showing the main window, or exiting. The status
 * line takes a symbol and label from a table indexed by node state, and appends a rate only when
 * telemetry reports positive tokens per second.
 */
#include "tarnwick/desktop/tray.hpp"

#include <fmt/format.h>

#include <array>

#include "tarnwick/desktop/status_publishing.hpp"

namespace tarnwick::desktop {

namespace {

struct StateLook {
  std::string_view symbol;
  std::string_view label;
};

// Indexed by NodeState.
constexpr std::array<StateLook, 7> kStateLooks = {{
    {"\u25D0", "Connecting\u2026"},
    {"\u25CF", "Waiting for a job"},
    {"\u25CF", "Training a model"},
    {"\u25CF", "Serving inference"},
    {"\u25CF", "Waiting for a job"},
    {"\u25D1", "Going offline\u2026"},
    {"\u25CB", "Offline"},
}};

// The enum's underlying value is the array index, so NodeState values must stay within 0 to 6 and
// keep the table's order.
const StateLook& look_of(core::NodeState state) {
  return kStateLooks[static_cast<std::size_t>(state)];
}

// Below 1000 a whole number, from 1000 on thousands with one decimal; fmt rounds the exact
// binary value to the nearest digit, ties to even.
std::string rate_text(float tokens_per_s) {
  // 1234.5 gives "1.2k" and 42.4 gives "42"; the k form starts exactly at 1000.
  if (tokens_per_s >= 1000.0f) return fmt::format("{:.1f}k", tokens_per_s / 1000.0f);
  return fmt::format("{:.0f}", tokens_per_s);
}

}  // namespace

// The status item is built from offline_status(), so the menu first shows the offline line.
// Disabled makes it display only.
std::vector<shell::TrayMenuEntry> tray_menu() {
  return {
      shell::TrayMenuItem{
          .id = "status", .text = tray_status_line(offline_status()), .enabled = false},
      std::nullopt,
      shell::TrayMenuItem{.id = "online", .text = "Go Online"},
      shell::TrayMenuItem{.id = "offline", .text = "Go Offline"},
      shell::TrayMenuItem{.id = "open", .text = "Open Tarnwick\u2026"},
      std::nullopt,
      shell::TrayMenuItem{.id = "quit", .text = "Quit Tarnwick"},
  };
}

Result<void> setup_tray(shell::Shell& shell) {
  // The callback captures the shell by reference, so the shell must outlive the tray it builds.
  return shell.build_tray(tray_menu(),
                          [&shell](std::string_view id) { handle_tray_menu(shell, id); });
}

void handle_tray_menu(shell::Shell& shell, std::string_view id) {
  // Ids not listed here are ignored. The payload "null" is a JSON null.
  if (id == "online") {
    shell.emit(kTrayGoOnlineEvent, "null");
  } else if (id == "offline") {
    shell.emit(kTrayGoOfflineEvent, "null");
  } else if (id == "open") {
    shell.show_main_window();
  } else if (id == "quit") {
    shell.exit(0);
  }
}

std::string tray_status_line(const core::NodeStatusSnapshot& record) {
  const StateLook& look = look_of(record.state);
  std::string line = fmt::format("{}  {}", look.symbol, look.label);
  // Missing telemetry, or a rate of zero or below, leaves only symbol and label, e.g. "● Offline".
  // Otherwise the line becomes "● Training a model · 1.2k tok/s".
  if (record.telemetry && record.telemetry->tokens_per_s > 0.0f) {
    line += fmt::format(" \u00B7 {} tok/s", rate_text(record.telemetry->tokens_per_s));
  }
  return line;
}

}  // namespace tarnwick::desktop
