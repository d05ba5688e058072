/*
 * Checks reading, writing and deleting account secrets in the session's Secret Service. Writing
 * twice keeps a single item per account, and deleting twice still succeeds. An id containing a NUL
 * byte is refused with the same text by all three operations. A process that cannot reach the bus
 * reports each operation's text.
 */
#include "tarnwick/desktop/credential_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "secret_service_test_support.hpp"

namespace tarnwick::desktop {
namespace {

using testing::StoredItem;

constexpr char kAccountId[] = "credential-store-test.near";

class CredentialStore : public testing::SecretServiceTest {};

// Deleting first clears anything left by an earlier run, so the count below sees only this test's
// item.
TEST_F(CredentialStore, KeepsOneItemPerAccountUntilItIsDeleted) {
  ASSERT_TRUE(delete_keychain_secret(kAccountId));
  for (const char* secret : {"ed25519:first", "ed25519:second"}) {
    ASSERT_TRUE(write_keychain_secret(kAccountId, crypto::SecretString(secret)));
    const auto stored = read_keychain_secret(kAccountId);
    ASSERT_TRUE(stored) << stored.error().text();
    // The outer result is the call's success; the inner optional says whether an item exists.
    ASSERT_TRUE(*stored);
    EXPECT_EQ((*stored)->view(), secret);
  }
  // The item's target is the account id with ".com.tarnwick.desktop.app" appended, and its user is
  // the id itself.
  const StoredItem item{std::string(kAccountId) + ".com.tarnwick.desktop.app", kAccountId};
  EXPECT_EQ(std::ranges::count(stored_items(), item), 1);

  // The second delete finds nothing and must still succeed; a read afterwards succeeds with an
  // empty optional.
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(delete_keychain_secret(kAccountId));
  const auto gone = read_keychain_secret(kAccountId);
  ASSERT_TRUE(gone) << gone.error().text();
  EXPECT_FALSE(*gone);
}

TEST(CredentialStoreIds, AnIdTheStoreCannotHoldIsRefusedBeforeAnyCall) {
  // The id is three bytes with a NUL in the middle, which a C string would cut to "a".
  const std::string cut_short("a\0b", 3);
  EXPECT_EQ(read_keychain_secret(cut_short).error().text(), "open keychain entry");
  EXPECT_EQ(write_keychain_secret(cut_short, crypto::SecretString("x")).error().text(),
            "open keychain entry");
  EXPECT_EQ(delete_keychain_secret(cut_short).error().text(), "open keychain entry");
}

// A process that has not reached the Secret Service yet, so it runs in a fresh child.
TEST(CredentialStoreWithoutService, FailsWithTheOperationsText) {
  // The threadsafe style re-runs the test binary for the child, so the child starts with no bus
  // connection opened by other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected stderr is a regex, hence "\\|" for the literal separator between the two
  // operations' texts.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus", 1);
        const auto written = write_keychain_secret(kAccountId, crypto::SecretString("x"));
        const auto read = read_keychain_secret(kAccountId);
        std::fprintf(stderr, "%s | %s\n", written ? "stored" : written.error().text().c_str(),
                     read ? "read" : read.error().text().c_str());
        std::_Exit(0);  // skips the leak check: GLib keeps its bus objects until exit
      },
      ::testing::ExitedWithCode(0), "write keychain secret \\| read keychain secret");
}

}  // namespace
}  // namespace tarnwick::desktop
