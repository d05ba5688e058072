/*
 * Checks the account file layer: account_file_path lies under the temporary home, and the tests
 * cover how load_account and read_account_record treat a missing file, a record that fails to
 * parse, a path that cannot be read and bytes that are not UTF-8. Both results wrap an optional
 * record in a success flag, so absence is success with no value. read_account_record adds a
 * context text and keeps the inner error as its cause, while load_account reports the inner text
 * directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tarnwick/core/account.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::core {
namespace {

using home::testing::TempHome;
using home::testing::write_file;

const Account kAccount{
    .account_id = "alice.near",
    .public_key = "ed25519:FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",
    .kind = AccountKind::connected,
    .implicit_origin = std::nullopt,
};

TEST(AccountFile, LivesInTheDesktopFolder) {
  TempHome home;
  EXPECT_EQ(account_file_path(), home.path() / "desktop" / "account.json");
}

TEST(AccountFile, NoFileIsNoRecordAndCreatesNothing) {
  TempHome home;
  const auto loaded = load_account();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded);
  const auto read = read_account_record(account_file_path());
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  // Only reading happens: a missing file must not create the desktop folder.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "desktop"));
}

TEST(AccountFile, ReadsTheRecord) {
  TempHome home;
  write_file(account_file_path(), write_account_pretty(kAccount));
  const auto loaded = load_account();
  const auto read = read_account_record(account_file_path());
  ASSERT_TRUE(loaded && read);
  EXPECT_EQ(*loaded, kAccount);
  EXPECT_EQ(*read, kAccount);
}

TEST(AccountFile, InvalidRecordTexts) {
  TempHome home;
  write_file(account_file_path(), R"({"account_id":"a","public_key":"k"})");

  const auto loaded = load_account();
  ASSERT_FALSE(loaded);
  // Column 35 is the closing brace, the last of the text's 35 characters, which is where the
  // missing field is noticed.
  EXPECT_EQ(loaded.error().text(), "missing field `kind` at line 1 column 35");

  const auto read = read_account_record(account_file_path());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "parse account record");
  ASSERT_NE(read.error().cause(), nullptr);
  EXPECT_EQ(read.error().cause()->text(), "missing field `kind` at line 1 column 35");
}

TEST(AccountFile, UnreadableFileIsAnErrorNotNoRecord) {
  TempHome home;
  std::filesystem::create_directories(account_file_path());  // a folder in the file's place

  const auto loaded = load_account();
  ASSERT_FALSE(loaded);
  // A directory stands in the file's place, so the read fails with is_a_directory instead of
  // reporting no record.
  EXPECT_EQ(loaded.error().text(), std::make_error_code(std::errc::is_a_directory).message());

  const auto read = read_account_record(account_file_path());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "read account record");
  EXPECT_EQ(read.error().code(), std::errc::is_a_directory);
}

TEST(AccountFile, ContentThatIsNotUtf8IsAReadFailure) {
  // The byte 0xff inside a string value is not valid UTF-8, so this fails at reading rather than
  // at parsing.
  TempHome home;
  write_file(account_file_path(),
             "{\"account_id\":\"a\xff\",\"public_key\":\"k\",\"kind\":\"implicit\"}");
  const auto read = read_account_record(account_file_path());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "read account record");
  EXPECT_FALSE(load_account());
}

}  // namespace
}  // namespace tarnwick::core
