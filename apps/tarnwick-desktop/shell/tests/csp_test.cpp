/*
 * Tests policy_with_script_hashes on written policies, and on the app's own page policy with the
 * hash of its bundled index page.
 */
#include "csp.hpp"

#include <gtest/gtest.h>

#include "tarnwick/desktop/app_context.hpp"

namespace tarnwick::shell {
namespace {

TEST(PolicyWithScriptHashes, AddsTheHashesToScriptSrcOnly) {
  struct Case {
    std::string_view policy;
    std::vector<std::string_view> hashes;
    std::string_view expected;
  };
  // Hashes join an existing script-src directive, or a new one is appended when there is none;
  // with no hashes the policy is unchanged.
  const Case cases[] = {
      {"default-src 'self'; script-src 'self'; object-src 'none'",
       {"'sha256-A='"},
       "default-src 'self'; script-src 'self' 'sha256-A='; object-src 'none'"},
      {"script-src 'self'",
       {"'sha256-A='", "'sha256-B='"},
       "script-src 'self' 'sha256-A=' 'sha256-B='"},
      {"default-src 'self'", {"'sha256-A='"}, "default-src 'self'; script-src 'sha256-A='"},
      {"default-src 'self'; script-src 'self'", {}, "default-src 'self'; script-src 'self'"},
      // A directive that only begins like script-src is another directive.
      {"script-src-elem 'self'; script-src 'self'",
       {"'sha256-A='"},
       "script-src-elem 'self'; script-src 'self' 'sha256-A='"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_with_script_hashes(c.policy, c.hashes), c.expected) << c.policy;
  }
}

TEST(PolicyWithScriptHashes, TheAppsPageGetsTheBundleHash) {
  std::optional<AppContext> context;
  // Builds the real context from the embedded assets, so the expected text pins the app's
  // configured policy.
  desktop::build_app_context(context, desktop::embedded_ui_assets());
  const auto hashes = context->assets.csp_hashes("/index.html");
  // The index page is expected to carry exactly one script hash.
  ASSERT_EQ(hashes.size(), 1u);
  // Only the script-src directive changes, and every other directive keeps its place.
  EXPECT_EQ(policy_with_script_hashes(context->config.content_security_policy, hashes),
            "default-src 'self'; script-src 'self' " + std::string(hashes[0]) +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self' "
                "http://127.0.0.1:8080 http://localhost:8080; object-src 'none'; base-uri "
                "'self'; frame-ancestors 'none'");
}

}  // namespace
}  // namespace tarnwick::shell
