#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "tarnwick/shell/app_context.hpp"

namespace tarnwick::shell {

inline constexpr std::string_view kAppScheme = "tarnwick";
// Every page address of the app begins with this.
inline constexpr std::string_view kAppOriginPrefix = "tarnwick://localhost/";

bool is_app_url(std::string_view uri);

// The app's address of the window's start file ("index.html" -> "tarnwick://localhost/index.html").
std::string app_url(std::string_view relative);

// Serves `context`'s embedded files under the app's origin, decompressed, each HTML page with the
// content security policy. `context` must outlive `web_context`.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace tarnwick::shell
