/*
 * Tests how home_dir is chosen. TARNWICK_HOME is used byte for byte unless it is empty or all
 * white space. Otherwise the profile-folder variable joined with ".tarnwick" is used, and failing
 * that a relative ".tarnwick". Also checks that sub-folder paths are derived without touching the
 * disk, and that ensure_dir creates missing parents.
 */
#include "tarnwick/home/home_dirs.hpp"

#include <gtest/gtest.h>

#include "tarnwick/home/platform.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

using testing::ScopedEnv;

TEST(HomeDir, ChosenFromTheEnvironment) {
  const struct {
    std::optional<std::string> tarnwick_home, profile;
    std::filesystem::path expected;
  } cases[] = {
      {"/srv/tw", "/home/u", "/srv/tw"},
      {" /srv/tw ", "/home/u", " /srv/tw "},  // used unchanged, blanks included
      {" \t\u3000", "/home/u", "/home/u/.tarnwick"},
      {"", "/home/u", "/home/u/.tarnwick"},
      {std::nullopt, "/home/u", "/home/u/.tarnwick"},
      {std::nullopt, "", ".tarnwick"},
      {std::nullopt, std::nullopt, ".tarnwick"},
  };
  for (const auto& c : cases) {
    // Both guards are rebuilt on each pass, so each case starts from the environment the test
    // began with.
    ScopedEnv home("TARNWICK_HOME", c.tarnwick_home);
    ScopedEnv profile(platform::kProfileFolderVariable, c.profile);
    EXPECT_EQ(home_dir(), c.expected)
        << c.tarnwick_home.value_or("(unset)") << " / " << c.profile.value_or("(unset)");
  }
}

TEST(HomeDir, SubFoldersAreNamedButNotCreated) {
  testing::TempHome home;
  EXPECT_EQ(desktop_dir(), home.path() / "desktop");
  EXPECT_EQ(node_dir(), home.path() / "node");
  EXPECT_FALSE(std::filesystem::exists(desktop_dir()));
  EXPECT_FALSE(std::filesystem::exists(node_dir()));
}

TEST(EnsureDir, CreatesMissingParentsAndReportsWhatIsInTheWay) {
  testing::TempDir dir;
  const auto nested = dir.path() / "a" / "b" / "c";
  ASSERT_EQ(ensure_dir(nested).value(), nested);
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // A folder that already exists succeeds again.
  EXPECT_TRUE(ensure_dir(nested));  // already there

  testing::write_file(dir.path() / "file", "x");
  const auto blocked = ensure_dir(dir.path() / "file" / "sub");
  ASSERT_FALSE(blocked);
  // A regular file in the path blocks the folder, which is reported as a system error.
  EXPECT_EQ(blocked.error().kind(), ErrorKind::system);
}

}  // namespace
}  // namespace tarnwick::home
