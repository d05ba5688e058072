#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/status.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

// Events of the tray's "Go Online" and "Go Offline"; the page answers them with the commands.
inline constexpr char kTrayGoOnlineEvent[] = "tray-go-online";
inline constexpr char kTrayGoOfflineEvent[] = "tray-go-offline";

// The tray menu, top to bottom: the status line (disabled), a separator, "Go Online",
// "Go Offline", "Open Tarnwick…", a separator, "Quit Tarnwick".
std::vector<shell::TrayMenuEntry> tray_menu();

// Builds the tray icon with its menu; clicks go to handle_tray_menu.
Result<void> setup_tray(shell::Shell& shell);

// What a click on the menu item `id` does; every failure is dropped. Main thread.
void handle_tray_menu(shell::Shell& shell, std::string_view id);

// The status line of the tray menu and tooltip: symbol, two spaces, label, and the token rate
// when the node reports one above zero ("●  Training a model · 1.2k tok/s").
std::string tray_status_line(const core::NodeStatusSnapshot& record);

}  // namespace tarnwick::desktop
