/*
 * Implements the fixture for tests that use the Secret Service. SetUp fails at once, naming the
 * cause, unless the session bus has an owner for org.freedesktop.secrets. It then takes an
 * exclusive flock on a fixed file in the temp directory, which TearDown releases by closing it.
 * The helpers go to libsecret directly rather than through the credential store: they list the
 * items of the app's schema, store raw bytes under an account's attributes, and remove an
 * account's item.
 */
#include "secret_service_test_support.hpp"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tarnwick/desktop/app_context.hpp"
#include "tarnwick/desktop/credential_schema.hpp"
#include "tarnwick/desktop/credential_store.hpp"

namespace tarnwick::desktop::testing {
namespace {

// The error's message, freeing it; empty when there was none.
std::string take_message(GError* error) {
  if (error == nullptr) return "";
  // The message is copied before g_error_free, since it belongs to the GError being freed.
  std::string message = error->message;
  g_error_free(error);
  return message;
}

bool secret_service_running(std::string& why_not) {
  // Checked first so that a missing variable gets its own message instead of a connection error.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    why_not = "no D-Bus session (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    why_not = "no D-Bus session: " + take_message(error);
    return false;
  }
  // Asks the bus daemon whether any process owns the Secret Service name, waiting up to 5000 ms
  // for a reply of type (b).
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  // The connection reference is dropped whether or not the call succeeded.
  g_object_unref(bus);
  if (reply == nullptr) {
    why_not = "the D-Bus session does not answer: " + take_message(error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  if (!owned) why_not = "nothing owns org.freedesktop.secrets on the session bus";
  return owned;
}

// Returns an empty string when the item lacks the attribute.
std::string attribute(GHashTable* attributes, const char* name) {
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
  return value != nullptr ? value : "";
}

}  // namespace

void SecretServiceTest::SetUp() {
  std::string why_not;
  // GTEST_FAIL returns from SetUp, so no lock is taken, lock_fd_ stays -1 and TearDown closes
  // nothing.
  if (!secret_service_running(why_not)) {
    GTEST_FAIL() << "These tests need a Secret Service; scripts/test runs them in a private "
                    "D-Bus session with gnome-keyring. Here there is "
                 << why_not;
  }
  // Every test process uses the same path, and LOCK_EX blocks until the current holder closes its
  // descriptor.
  const auto lock_path = std::filesystem::temp_directory_path() / "tarnwick-secret-service-tests";
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock_fd_, 0) << lock_path;
  ASSERT_EQ(flock(lock_fd_, LOCK_EX), 0);
}

void SecretServiceTest::TearDown() {
  if (lock_fd_ >= 0) close(lock_fd_);  // also releases the lock
}

std::vector<StoredItem> SecretServiceTest::stored_items() {
  GHashTable* query = g_hash_table_new(g_str_hash, g_str_equal);
  // Matches items whose schema attribute equals kAppIdentifier.
  g_hash_table_insert(query, const_cast<char*>("xdg:schema"),
                      const_cast<char*>(kAppIdentifier.data()));
  GError* error = nullptr;
  // SECRET_SEARCH_ALL returns every match rather than only the first.
  GList* found = secret_service_search_sync(
      nullptr, nullptr, query, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL), nullptr, &error);
  g_hash_table_unref(query);
  // A search error is recorded but not fatal; the list built below is then empty.
  EXPECT_EQ(take_message(error), "");

  std::vector<StoredItem> items;
  // Copies each item's target and user attributes, then releases the attribute table, the list and
  // its items.
  for (GList* entry = found; entry != nullptr; entry = entry->next) {
    GHashTable* attributes = secret_item_get_attributes(SECRET_ITEM(entry->data));
    items.push_back(
        {attribute(attributes, kTargetAttribute), attribute(attributes, kUserAttribute)});
    g_hash_table_unref(attributes);
  }
  g_list_free_full(found, g_object_unref);
  return items;
}

// Plants bytes as application/octet-stream in the default collection, under the same target and
// user attributes the app uses. Tests can then read content the app never wrote.
void SecretServiceTest::store_raw_secret(std::string_view account_id, std::string_view bytes) {
  const std::string user(account_id);
  const std::string target = keychain_target_name(account_id);
  SecretValue* value =
      secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
  GError* error = nullptr;
  secret_password_store_binary_sync(&account_secret_schema(), SECRET_COLLECTION_DEFAULT,
                                    "test item", value, nullptr, &error, kTargetAttribute,
                                    target.c_str(), kUserAttribute, user.c_str(), nullptr);
  secret_value_unref(value);
  EXPECT_EQ(take_message(error), "");
}

void SecretServiceTest::remove_item(std::string_view account_id) {
  const std::string target = keychain_target_name(account_id);
  GError* error = nullptr;
  // Clears by target attribute alone and expects no error.
  EXPECT_TRUE(secret_password_clear_sync(&account_secret_schema(), nullptr, &error,
                                         kTargetAttribute, target.c_str(), nullptr));
  EXPECT_EQ(take_message(error), "");
}

}  // namespace tarnwick::desktop::testing
