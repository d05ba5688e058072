/*
 * Checks that content_type_for picks the type from the path's extension. A dot in a folder name
 * counts for nothing, and an unknown or upper-case extension falls back to
 * application/octet-stream.
 */
#include "content_type.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

TEST(ContentType, FollowsTheExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-C_LT6HqB.js", "text/javascript"},
      {"/assets/index-C3Mw__Xu.css", "text/css"},
      {"/logo.svg", "image/svg+xml"},
      {"/a.b/file", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/x.HTML", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace tarnwick::shell
