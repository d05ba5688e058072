/*
 * Tests installing the bundled CLI into a per-user bin folder. The tool goes to Tarnwick/bin under
 * XDG_DATA_HOME when that variable is absolute, and otherwise under HOME/.local/share, always with
 * the name tarnwick. The answer is a message naming the folder and asking the user to add it to
 * PATH. The fixture points both variables at temporary folders and writes a source tool named
 * tarnwick-1.2, so tests can override either variable or rewrite the tool. resolve_cli_source is
 * tested on its own for which file gets copied.
 */
#include "tarnwick/desktop/cli_install.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop {
namespace {

namespace fs = std::filesystem;
using home::testing::read_file;
using home::testing::ScopedEnv;
using home::testing::TempDir;
using home::testing::write_file;

constexpr char kNoBundledTool[] =
    "this build doesn't ship the tarnwick CLI (no bundled sidecar found beside the app)";

std::string install_message(const fs::path& folder) {
  return folder.string() +
         " \u2014 add this folder to your PATH (System \u2192 Environment Variables) to run "
         "`tarnwick` from any terminal";
}

class CliInstall : public ::testing::Test {
 protected:
  // The tool starts with its first contents; one test rewrites it to check that a reinstall
  // replaces the copy.
  CliInstall() { write_file(tool_, "#!/bin/sh\necho first\n"); }

  TempDir data_;
  TempDir profile_;
  TempDir sources_;
  // Declared after the folders, since members are built in order and these variables must point at
  // folders that already exist.
  ScopedEnv data_home_{"XDG_DATA_HOME", data_.path().string()};
  ScopedEnv profile_home_{"HOME", profile_.path().string()};
  fs::path tool_ = sources_.path() / "tarnwick-1.2";
};

TEST_F(CliInstall, InstallsUnderTheToolsNameAndAnswersTheFolder) {
  const fs::path folder = data_.path() / "Tarnwick" / "bin";
  const auto answer = install_cli_to_path(tool_.string());
  ASSERT_TRUE(answer) << answer.error().text();
  // install_cli_to_path answers JSON text holding the message as a string, while
  // install_cli_binary answers the plain message.
  EXPECT_EQ(nlohmann::json::parse(*answer), install_message(folder));
  EXPECT_EQ(read_file(folder / "tarnwick"), "#!/bin/sh\necho first\n");
  EXPECT_NE(fs::status(folder / "tarnwick").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(CliInstall, ASecondInstallReplacesTheFirstAndLeavesNothingElse) {
  const fs::path folder = data_.path() / "Tarnwick" / "bin";
  const auto first = install_cli_to_path(tool_.string());
  ASSERT_TRUE(first) << first.error().text();
  write_file(tool_, "#!/bin/sh\necho second\n");
  const auto second = install_cli_to_path(tool_.string());
  ASSERT_TRUE(second) << second.error().text();

  EXPECT_EQ(*second, *first);
  EXPECT_EQ(read_file(folder / "tarnwick"), "#!/bin/sh\necho second\n");
  // After replacement, others may also execute the tool.
  EXPECT_NE(fs::status(folder / "tarnwick").permissions() & fs::perms::others_exec,
            fs::perms::none);
  // Only the tool remains in the folder, so no temporary or leftover file survives the second
  // install.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CliInstall, FallsBackToTheProfileFolderWithoutAnAbsoluteDataHome) {
  // Both an unset value and a relative value fall back to the folder under HOME.
  for (const std::optional<std::string>& data_home : {std::optional<std::string>(), {"relative"}}) {
    const ScopedEnv variable("XDG_DATA_HOME", data_home);
    const auto answer = install_cli_binary(tool_);
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, install_message(profile_.path() / ".local" / "share" / "Tarnwick" / "bin"));
  }
}

TEST_F(CliInstall, WithoutAnyUserFolderNothingIsCreated) {
  const ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
  const ScopedEnv profile("HOME", std::nullopt);
  const auto answer = install_cli_binary(tool_);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), "HOME is not set");
}

TEST_F(CliInstall, AFolderThatCannotBeCreatedGivesTheSystemsMessage) {
  // A file named Tarnwick blocks the folder, so creating it fails with not_a_directory, and that
  // error's system message is the answer.
  write_file(data_.path() / "Tarnwick", "a file where the folder should be");
  const auto answer = install_cli_binary(tool_);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), std::make_error_code(std::errc::not_a_directory).message());
}

TEST_F(CliInstall, ResolvesTheToolToCopy) {
  const TempDir program;
  const fs::path beside = program.path() / "tarnwick";
  write_file(beside, "beside the app");
  const struct {
    std::string cli_path;
    std::optional<fs::path> program_dir;
    std::optional<fs::path> source;  // none: refused
  } cases[] = {
      {tool_.string(), program.path(), tool_},
      {"tarnwick-1.2", program.path(), beside},
      {(sources_.path() / "missing").string(), program.path(), beside},
      {sources_.path().string(), program.path(), beside},
      {"tarnwick", std::nullopt, std::nullopt},
      {"", sources_.path(), std::nullopt},
  };
  // An existing path is used as given. A bare name, a missing file or a folder falls back to
  // tarnwick in the program folder. Without a program folder, or with one that holds no tarnwick,
  // the request is refused.
  for (const auto& c : cases) {
    const auto source = resolve_cli_source(c.cli_path, c.program_dir);
    if (c.source) {
      EXPECT_EQ(source.value_or("refused"), *c.source) << c.cli_path;
    } else {
      ASSERT_FALSE(source) << c.cli_path;
      EXPECT_EQ(source.error().text(), kNoBundledTool);
    }
  }
}

}  // namespace
}  // namespace tarnwick::desktop
