/*
 * Tests active_target and write_active_target on config.toml in the home folder. Reading falls
 * back to "local" when the file is missing or its target is not acceptable, but reports unreadable
 * or non-UTF-8 content as an error. Writing checks the target, then every existing key and value.
 * It then rewrites the file as the header plus sorted entries, and any refusal leaves the file
 * untouched.
 */
#include "tarnwick/home/shared_config.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

using testing::read_file;
using testing::write_file;

// The writer puts a newline after the header, so expected texts start with this.
const std::string kHeader = std::string(kSharedConfigHeader) + "\n";

// Pins the header length, so any change to kSharedConfigHeader shows up here.
TEST(SharedConfig, HeaderIsSixtyEightBytes) { EXPECT_EQ(kHeader.size(), 68u); }

TEST(ActiveTarget, ReadsTheCheckedTargetOrFallsBackToLocal) {
  const struct {
    std::string file, target;
  } cases[] = {
      {"target = \"wss://coord.example/ws\"\n", "wss://coord.example/ws"},
      {"target = 'local'\n", "local"},
      {"target = \"global\"\n", "global"},
      {"target = \"GLOBAL\"\n", "local"},
      {"target = Local\n", "local"},
      {"target = \"local\" # old one\n", "local"},
      {"[profile]\ntarget = \"global\"\n", "local"},
      {"\uFEFFtarget = \"global\"\n", "local"},
      {"other = \"global\"\n", "local"},
  };
  // Each case gets a fresh home. Wrong letter case, a trailing comment, a section heading and a
  // BOM-prefixed key all fall back to local without an error.
  for (const auto& c : cases) {
    testing::TempHome home;
    write_file(home.path() / "config.toml", c.file);
    EXPECT_EQ(active_target().value(), c.target) << c.file;
  }
}

TEST(ActiveTarget, MissingFileIsLocalAndUnreadableFileFails) {
  testing::TempHome home;
  EXPECT_EQ(active_target().value(), "local");

  const auto path = home.path() / "config.toml";
  write_file(path, "target = \"global\"\ncity = \"K\xF6ln\"\n");
  const auto result = active_target();
  ASSERT_FALSE(result);
  // Non-UTF-8 content is an error, not a fallback, and the message starts with "read <path>: ".
  EXPECT_EQ(result.error().text(), "read " + path.string() + ": file content is not valid UTF-8");

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  // A folder at the path reports the system's EISDIR text.
  EXPECT_EQ(active_target().error().text(), "read " + path.string() + ": " + std::strerror(EISDIR));
}

TEST(WriteActiveTarget, CreatesTheHomeFolderAndFile) {
  testing::TempDir dir;
  testing::ScopedEnv env("TARNWICK_HOME", (dir.path() / "fresh" / "home").string());
  // The target is trimmed, and missing home folders are created.
  ASSERT_TRUE(write_active_target("  local \n"));
  EXPECT_EQ(read_file(dir.path() / "fresh" / "home" / "config.toml"),
            kHeader + "target = \"local\"\n");
  EXPECT_EQ(active_target().value(), "local");
}

TEST(WriteActiveTarget, KeepsOtherKeysAndDropsCommentsAndHiddenLines) {
  testing::TempHome home;
  const auto path = home.path() / "config.toml";
  write_file(path,
             "# written by hand\n"
             "token = \"abc\"\n"
             "# second thought\n"
             "token = \"def\"\n"
             "global_url = 'wss://pool.example/ws'\n"
             "empty = \"\"\n"
             "target = \"global\"\n"
             "[extra]\n"
             "hidden = \"1\"\n");
  // Comments are dropped, the later "token" wins, the single-quoted value is rewritten in double
  // quotes, lines after "[extra]" are lost, and keys come out sorted.
  ASSERT_TRUE(write_active_target("ftp://files.example"));
  EXPECT_EQ(read_file(path), kHeader +
                                 "empty = \"\"\n"
                                 "global_url = \"wss://pool.example/ws\"\n"
                                 "target = \"ftp://files.example\"\n"
                                 "token = \"def\"\n");
  EXPECT_EQ(active_target().value(), "ftp://files.example");
}

TEST(WriteActiveTarget, RefusalsLeaveTheFileAsItWas) {
  const struct {
    std::string file, target, error;
    ErrorKind kind;
  } cases[] = {
      {"target = \"global\"\n", "", "invalid target \"\": expected local, global, or a URL",
       ErrorKind::invalid_input},
      {"my key = \"x\"\n", "local", "invalid config key \"my key\"", ErrorKind::invalid_input},
      {"\uFEFFtarget = \"global\"\n", "local", R"(invalid config key "\u{feff}target")",
       ErrorKind::invalid_input},
      {"\"k\"ey\t= 1\n", "local", R"(invalid config key "\"k\"ey")", ErrorKind::invalid_input},
      {"name = \"O'Brien\"\n", "local",
       "config values must not contain quotes or control characters", ErrorKind::invalid_input},
      {"name = \"K\xF6ln\"\n", "local", "file content is not valid UTF-8", ErrorKind::system},
  };
  // Refusals come from the target check, the key check (space, BOM, quotes), the value check and
  // the UTF-8 check. Only the UTF-8 failure is a system error.
  for (const auto& c : cases) {
    testing::TempHome home;
    const auto path = home.path() / "config.toml";
    write_file(path, c.file);
    const auto result = write_active_target(c.target);
    ASSERT_FALSE(result) << c.file;
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(read_file(path), c.file);
    // The file is left as the only entry in the home folder, so no temporary file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1);
  }
}

}  // namespace
}  // namespace tarnwick::home
