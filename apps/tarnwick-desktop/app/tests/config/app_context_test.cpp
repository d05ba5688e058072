/*
 * Checks the app context the desktop program gives its shell: the configuration with its one main
 * window, the content security policy and the package details. It also checks that the embedded
 * assets and window icon are referenced in place rather than copied.
 */
#include "tarnwick/desktop/app_context.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tarnwick::desktop {
namespace {

// build_app_context fills the given optional in place; value() throws if it was left empty, which
// fails the test.
shell::AppContext built_context() {
  std::optional<shell::AppContext> place;
  build_app_context(place, embedded_ui_assets());
  return std::move(place).value();
}

TEST(AppContext, ConfigurationNamesTheProductAndItsOneWindow) {
  const shell::AppContext context = built_context();
  const shell::AppConfiguration& config = context.config;
  EXPECT_EQ(config.product_name, "Tarnwick");
  EXPECT_EQ(config.version, "0.0.1");
  EXPECT_EQ(config.identifier, kAppIdentifier);
  EXPECT_EQ(config.identifier.size(), 24u);
  EXPECT_EQ(config.dev_url, "http://localhost:5173/");
  EXPECT_EQ(config.frontend_dist, "../frontend/dist");
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.external_bin, std::vector<std::string>{"binaries/tarnwick"});
  EXPECT_TRUE(config.plugins.empty());

  ASSERT_EQ(config.windows.size(), 1u);
  const shell::MainWindowSettings& window = config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Tarnwick");
  EXPECT_EQ(window.width, 1080);
  EXPECT_EQ(window.height, 720);
  EXPECT_EQ(window.min_width, 880);
  EXPECT_EQ(window.min_height, 600);
}

TEST(AppContext, ContentSecurityPolicyIsTheEightDirectives) {
  const std::string policy = built_context().config.content_security_policy;
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; connect-src 'self' http://127.0.0.1:8080 "
            "http://localhost:8080; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  // 217 characters: the eight directives joined by "; " separators.
  EXPECT_EQ(policy.size(), 217u);
}

TEST(AppContext, PackageDetailsCarryTheParsedVersion) {
  const shell::PackageDetails package = built_context().package_info;
  EXPECT_EQ(package.name, "Tarnwick");
  EXPECT_EQ(package.version.major, 0u);
  EXPECT_EQ(package.version.minor, 0u);
  // 0.0.1 split into its three numeric parts.
  EXPECT_EQ(package.version.patch, 1u);
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "");
  EXPECT_EQ(package.package_name, "tarnwick-desktop");
}

TEST(AppContext, RefersToTheStaticDataWithoutCopying) {
  const shell::EmbeddedUiAssets assets = embedded_ui_assets();
  const shell::AppContext context = built_context();
  ASSERT_EQ(context.assets.files().size(), assets.files().size());
  // Equal data pointers show that the context views the same static storage rather than a copy of
  // it.
  EXPECT_EQ(context.assets.files().data(), assets.files().data());
  EXPECT_EQ(context.assets.files()[0].brotli.data(), assets.files()[0].brotli.data());
  EXPECT_EQ(context.default_window_icon.rgba.data(), default_window_icon().rgba.data());
}

TEST(AppContext, ThreadBodyFillsAndReturnsTheCallersPlace) {
  std::optional<shell::AppContext> place;
  std::optional<shell::AppContext>* returned = nullptr;
  // The body runs on another thread and returns a reference. Comparing its address with place
  // shows it filled the caller's optional rather than one of its own.
  std::thread([&] { returned = &context_thread_body(place, embedded_ui_assets()); }).join();
  EXPECT_EQ(returned, &place);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->config.product_name, "Tarnwick");
  EXPECT_FALSE(place->permissions.allowed_commands.empty());
}

}  // namespace
}  // namespace tarnwick::desktop
