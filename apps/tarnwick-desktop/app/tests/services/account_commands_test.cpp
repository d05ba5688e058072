/*
 * Tests the account commands against a temporary home and a test secret service. The first
 * get_or_create_account makes one implicit account whose id keys its keychain item, saves the
 * record and writes the payout to the node config; later calls return the same account. Signing a
 * login challenge uses the stored secret, and the signature must verify against the record's
 * public key over the qip413 digest. Connecting a wallet rewrites the record and keeps the
 * implicit id as its origin. The fixture snapshots the stored items in SetUp, so new_items() shows
 * only what a test added.
 */
#include "tarnwick/desktop/account_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "secret_service_test_support.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/crypto/base64.hpp"
#include "tarnwick/desktop/credential_store.hpp"
#include "tarnwick/home/testing/temp_home.hpp"
#include "tarnwick/vorn/key_text.hpp"
#include "tarnwick/vorn/qip413.hpp"

namespace tarnwick::desktop {
namespace {

namespace fs = std::filesystem;
using home::testing::read_file;
using home::testing::TempHome;
using home::testing::write_file;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing::StoredItem;

// A wallet id that passes the id check, unlike the id `Alice` refused below.
constexpr char kWalletId[] = "alice.near";

// A wallet's public key text without the prefix.
std::string wallet_key() {
  // A fixed 32-byte key filled with 7s, so every call returns the same text.
  std::array<std::uint8_t, 32> key{};
  key.fill(7);
  // The prefix is stripped so that the bare form can be tried; the connect test adds ed25519:
  // itself.
  return vorn::public_key_text(key).substr(vorn::kKeyTextPrefix.size());
}

// The nonce is base64 of 32 bytes, the length the signing test asserts.
const core::LoginChallenge kChallenge{
    .nonce = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",
    .message = "Sign in to the Tarnwick coordinator",
    .recipient = "coordinator.tarnwick.net",
    .callback_url = std::nullopt,
};

// Expects a failure and returns its text. On an unexpected success it records a failure and
// returns an empty string, so the caller's comparison fails as well.
std::string error_text(const Result<std::string>& result) {
  EXPECT_FALSE(result) << *result;
  return result ? "" : result.error().text();
}

class AccountCommands : public testing::SecretServiceTest {
 protected:
  // On failure it parses "{}" and falls back to a default Account, so comparisons fail instead of
  // the test stopping.
  core::Account created_account() {
    const auto answer = get_or_create_account();
    EXPECT_TRUE(answer) << answer.error().text();
    return core::read_account(answer.value_or("{}")).value_or(core::Account{});
  }
  // Items stored since SetUp: every item already present in the snapshot is removed from the list.
  std::vector<StoredItem> new_items() const {
    std::vector<StoredItem> items = stored_items();
    std::erase_if(items, [this](const StoredItem& item) {
      return std::ranges::find(items_before_, item) != items_before_.end();
    });
    return items;
  }

  void SetUp() override {
    SecretServiceTest::SetUp();
    // The snapshot is taken after the base SetUp, so items that SetUp prepares are not counted as
    // new.
    items_before_ = stored_items();
  }

  TempHome home_;
  std::vector<StoredItem> items_before_;
};

TEST_F(AccountCommands, TwoFirstCallsAtOnceMakeOneAccountAndOneItem) {
  EXPECT_EQ(get_account().value_or("failed"), "null");
  // Both calls race on separate threads; they must return the same record, and only one keychain
  // item may result.
  auto first = std::async(std::launch::async, get_or_create_account);
  auto second = std::async(std::launch::async, get_or_create_account);
  const auto first_answer = first.get();
  const auto second_answer = second.get();
  ASSERT_TRUE(first_answer) << first_answer.error().text();
  ASSERT_TRUE(second_answer) << second_answer.error().text();
  EXPECT_EQ(*first_answer, *second_answer);

  const auto account = core::read_account(*first_answer);
  ASSERT_TRUE(account) << account.error().text();
  EXPECT_THAT(account->account_id, MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(account->kind, core::AccountKind::implicit);
  EXPECT_EQ(new_items(),
            (std::vector<StoredItem>{
                {account->account_id + ".com.tarnwick.desktop.app", account->account_id}}));
  EXPECT_EQ(core::read_account(read_file(home_.path() / "desktop" / "account.json")), *account);
  EXPECT_EQ(core::load_node_config().payout, account->account_id);
  EXPECT_EQ(get_account().value_or("failed"), *first_answer);
}

TEST_F(AccountCommands, ALaterCallReturnsTheSameAccountAndSavesNothing) {
  const core::Account account = created_account();
  const fs::path node_config = core::node_config_path();
  // The marker would disappear if a later call rewrote the config.
  write_file(node_config, read_file(node_config) + "# untouched\n");
  EXPECT_EQ(created_account(), account);
  EXPECT_THAT(read_file(node_config), ::testing::EndsWith("# untouched\n"));
}

TEST_F(AccountCommands, ARecordWriteFailureRemovesTheStoredSecret) {
  // Reads as no record, but the write cannot create the file the link points to.
  const fs::path record = home_.path() / "account.json";
  fs::create_symlink(home_.path() / "missing" / "account.json", record);
  // Called with the link's own path, so the error text names that path.
  const auto account = load_or_create_account(record);
  ASSERT_FALSE(account);
  EXPECT_EQ(account.error().text(), "write " + record.string());
  // The secret stored before the write failed is removed again.
  EXPECT_THAT(new_items(), IsEmpty());
}

TEST_F(AccountCommands, SignsAChallengeWithTheStoredSecret) {
  const core::Account account = created_account();
  const auto answer = sign_login_challenge(kChallenge);
  ASSERT_TRUE(answer) << answer.error().text();
  const auto login = nlohmann::json::parse(*answer);
  EXPECT_EQ(login["account_id"], account.account_id);
  EXPECT_EQ(login["public_key"], account.public_key);
  EXPECT_EQ(login["nonce"], kChallenge.nonce);

  const auto nonce = crypto::base64_decode(kChallenge.nonce);
  const auto signature = crypto::base64_decode(login["signature"].get<std::string>());
  const auto public_key = vorn::parse_public_key_text(account.public_key);
  ASSERT_TRUE(nonce && signature && public_key);
  ASSERT_EQ(nonce->size(), 32U);
  ASSERT_EQ(signature->size(), 64U);
  // The digest covers the message, the nonce and the recipient with no callback URL; the signature
  // must verify over it with the record's public key.
  const auto digest =
      vorn::qip413_hash(kChallenge.message, std::span<const std::uint8_t, 32>(*nonce),
                        kChallenge.recipient, std::nullopt);
  ASSERT_TRUE(digest);
  EXPECT_EQ(crypto_sign_verify_detached(signature->data(), digest->data(), digest->size(),
                                        public_key->data()),
            0);
}

TEST_F(AccountCommands, SigningNeedsAnImplicitAccountAndItsSecret) {
  EXPECT_EQ(error_text(sign_login_challenge(kChallenge)), "no account yet");

  const core::Account account = created_account();
  remove_item(account.account_id);
  EXPECT_EQ(error_text(sign_login_challenge(kChallenge)), "account secret not found in keychain");

  // A secret that is not valid UTF-8, or that holds a NUL, fails when it is read back.
  for (const std::string_view bad : {std::string_view("\xff\xfe"), std::string_view("a\0b", 3)}) {
    store_raw_secret(account.account_id, bad);
    EXPECT_EQ(error_text(sign_login_challenge(kChallenge)), "read keychain secret");
  }

  ASSERT_TRUE(connect_account(kWalletId, wallet_key()));
  EXPECT_EQ(error_text(sign_login_challenge(kChallenge)),
            "this account is wallet-connected \u2014 sign the login with your wallet");
  EXPECT_EQ(new_items().size(), 1U);  // connecting leaves the implicit account's item
}

TEST_F(AccountCommands, ConnectingCarriesTheFirstImplicitIdForward) {
  const core::Account implicit = created_account();
  const std::string prefixed_key = "ed25519:" + wallet_key();
  // The key is accepted both bare and with its ed25519: prefix, and the record keeps it exactly as
  // given.
  for (const std::string& key : {wallet_key(), prefixed_key}) {
    const auto answer = connect_account(kWalletId, key);
    ASSERT_TRUE(answer) << answer.error().text();
    const core::Account expected{.account_id = kWalletId,
                                 .public_key = key,
                                 .kind = core::AccountKind::connected,
                                 .implicit_origin = implicit.account_id};
    EXPECT_EQ(core::read_account(*answer), expected);
    EXPECT_EQ(core::read_account(read_file(core::account_file_path())), expected);
    EXPECT_EQ(core::load_node_config().payout, kWalletId);
  }
  // A connected record stays as it is.
  EXPECT_EQ(created_account().account_id, kWalletId);
}

TEST_F(AccountCommands, ARecordThatIsNoAccountIsNeverReplaced) {
  // A JSON array parses but is not an account record; every command must fail and leave both the
  // file and the keychain untouched.
  write_file(core::account_file_path(), "[1, 2]");
  EXPECT_THAT(error_text(get_account()), ::testing::HasSubstr("line 1"));
  EXPECT_EQ(error_text(get_or_create_account()), "parse account record");
  EXPECT_EQ(error_text(sign_login_challenge(kChallenge)), "parse account record");
  EXPECT_EQ(read_file(core::account_file_path()), "[1, 2]");
  EXPECT_THAT(new_items(), IsEmpty());
}

// Both refusals happen before anything is written, so neither the account file nor the node config
// exists afterwards.
TEST(ConnectAccount, RefusesABadIdOrKeyAndWritesNothing) {
  const TempHome home;
  EXPECT_THAT(error_text(connect_account("Alice", wallet_key())),
              ::testing::StartsWith("invalid VORN account id `Alice`: "));
  EXPECT_EQ(error_text(connect_account(kWalletId, "ed25519:abc")),
            "invalid public key (expected `ed25519:<base58>` of 32 bytes)");
  EXPECT_FALSE(fs::exists(core::account_file_path()));
  EXPECT_FALSE(fs::exists(core::node_config_path()));
}

}  // namespace
}  // namespace tarnwick::desktop
