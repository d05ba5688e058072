/*
 * Assembles the shell's AppContext: product name and version, identifier, the single "main"
 * window, content-security policy, dev URL, bundle files, package details and the page's
 * permission set. The version text is parsed into a SemanticVersion at compile time.
 * build_app_context emplaces the result into an optional the caller owns; context_thread_body does
 * the same and hands that optional back, so it can be called from a thread.
 */
#include "tarnwick/desktop/app_context.hpp"

#include <cstdint>

#include "tarnwick/desktop/window_permission_set.hpp"

namespace tarnwick::desktop {

namespace {

constexpr std::string_view kProductName = "Tarnwick";
constexpr std::string_view kVersion = "0.0.1";
constexpr std::string_view kDevUrl = "http://localhost:5173/";

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'self' http://127.0.0.1:8080 http://localhost:8080; "
    "object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
// An edit to the policy text fails to compile until this count is changed to match.
static_assert(kContentSecurityPolicy.size() == 217);

// Reads one decimal part of "major.minor.patch"; nothing when it is missing or not a number.
constexpr std::optional<std::uint64_t> version_part(std::string_view& rest, bool last) {
  const auto end = last ? rest.size() : rest.find('.');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest.substr(0, end)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Drops the part and its dot. Traced for "0.0.1": major 0 leaves "0.1", minor 0 leaves "1",
  // patch 1 leaves "".
  rest.remove_prefix(last ? end : end + 1);
  return value;
}

constexpr std::optional<shell::SemanticVersion> parse_version(std::string_view text) {
  const auto major = version_part(text, false);
  // Each later part is read only if the one before parsed, so any failure leaves patch empty.
  const auto minor = major ? version_part(text, false) : std::nullopt;
  const auto patch = minor ? version_part(text, true) : std::nullopt;
  if (!patch) return std::nullopt;
  return shell::SemanticVersion{*major, *minor, *patch};
}

// Parsed while compiling, so a malformed version can never reach start-up.
constexpr shell::SemanticVersion kPackageVersion = *parse_version(kVersion);

shell::MainWindowSettings main_window() {
  shell::MainWindowSettings window;
  window.label = "main";
  window.url = "index.html";
  window.title = std::string(kProductName);
  window.width = 1080;
  window.height = 720;
  // The minimum size is below the opening size of 1080 by 720, so the window can shrink a little.
  window.min_width = 880;
  window.min_height = 600;
  return window;
}

shell::AppConfiguration configuration() {
  shell::AppConfiguration config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kAppIdentifier);
  config.windows.push_back(main_window());
  config.content_security_policy = std::string(kContentSecurityPolicy);
  config.dev_url = std::string(kDevUrl);
  config.frontend_dist = "../frontend/dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.external_bin = {"binaries/tarnwick"};
  return config;
}

shell::PackageDetails package_details() {
  return {.name = std::string(kProductName),
          .version = kPackageVersion,
          .authors = "",
          .description = "",
          .package_name = "tarnwick-desktop"};
}

}  // namespace

void build_app_context(std::optional<shell::AppContext>& place, shell::EmbeddedUiAssets assets) {
  // emplace destroys any context already in `place` before storing the new one.
  place.emplace(shell::AppContext{.config = configuration(),
                                  .assets = assets,
                                  .default_window_icon = default_window_icon(),
                                  .package_info = package_details(),
                                  .permissions = window_permission_set()});
}

std::optional<shell::AppContext>& context_thread_body(std::optional<shell::AppContext>& place,
                                                      shell::EmbeddedUiAssets assets) {
  build_app_context(place, assets);
  return place;
}

}  // namespace tarnwick::desktop
