#pragma once

#include <optional>
#include <string_view>

#include "tarnwick/shell/app_context.hpp"

namespace tarnwick::desktop {

// The app's reverse-domain identifier; also the credential store's service name.
inline constexpr std::string_view kAppIdentifier = "com.tarnwick.desktop.app";

// The web UI's files as the build embedded them.
shell::EmbeddedUiAssets embedded_ui_assets();

// The window and tray icon: 32 x 32 RGBA pixels, static data of the program.
shell::DefaultWindowIcon default_window_icon();

// Writes the program's built-in configuration into `place`.
void build_app_context(std::optional<shell::AppContext>& place, shell::EmbeddedUiAssets assets);

// The body of the start-up thread that builds the configuration: builds it into `place` and
// gives `place` back.
std::optional<shell::AppContext>& context_thread_body(std::optional<shell::AppContext>& place,
                                                      shell::EmbeddedUiAssets assets);

}  // namespace tarnwick::desktop
