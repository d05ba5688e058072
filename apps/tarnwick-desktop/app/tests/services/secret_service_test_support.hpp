#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::desktop::testing {

// One item of the app's kind in the credential store.
struct StoredItem {
  std::string target;
  std::string user;

  bool operator==(const StoredItem&) const = default;
};

// For tests that use the session's Secret Service. They fail at once, naming the cause, when
// there is none; and they run one at a time across processes, so that the store's content is
// theirs alone to count.
class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every item that the app's schema names, in the order the store gives them.
  static std::vector<StoredItem> stored_items();

  // Stores `bytes` as they are under the app's attributes for `account_id`.
  static void store_raw_secret(std::string_view account_id, std::string_view bytes);

  // Removes the account's item as a user would by hand.
  static void remove_item(std::string_view account_id);

 private:
  int lock_fd_ = -1;
};

}  // namespace tarnwick::desktop::testing
