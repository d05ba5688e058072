#include "tarnwick/desktop/credential_store.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

#include "tarnwick/desktop/app_context.hpp"
#include "tarnwick/desktop/credential_schema.hpp"

namespace tarnwick::desktop {
namespace {

// Long enough for the user to answer an unlock prompt; a missing or stuck Secret Service must
// not hold a worker of the runtime forever.
constexpr std::chrono::seconds kStoreCallLimit{30};

// Cancels one store call when it outlasts kStoreCallLimit.
class CallDeadline {
 public:
  CallDeadline()
      : cancellable_(g_cancellable_new()),
        watchdog_([this](std::stop_token stop) { watch(stop); }) {}
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;
  ~CallDeadline() {
    watchdog_.request_stop();
    watchdog_.join();
    g_object_unref(cancellable_);
  }

  GCancellable* cancellable() const { return cancellable_; }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_); }

 private:
  void watch(const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, kStoreCallLimit, [] { return false; });
    if (!stop.stop_requested()) g_cancellable_cancel(cancellable_);
  }

  GCancellable* cancellable_;
  std::jthread watchdog_;
};

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using OwnedGError = std::unique_ptr<GError, GErrorFree>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedSecretValue = std::unique_ptr<SecretValue, SecretValueUnref>;

// The failure of a store call as the cause of `context`.
Error store_error(const CallDeadline& deadline, const GError* error, const char* context) {
  const Error cause =
      deadline.expired()
          ? Error::system(std::make_error_code(std::errc::timed_out),
                          "the Secret Service did not answer in time (is the keyring unlocked?)")
          : Error::system(std::make_error_code(std::errc::io_error),
                          error != nullptr ? error->message : "the Secret Service call failed");
  return cause.with_context(context);
}

// The item's target name; an account id that the store cannot hold (a NUL cuts a C string
// short, so another account's item would be addressed) gives "open keychain entry".
Result<std::string> entry_target(std::string_view account_id) {
  if (account_id.find('\0') != account_id.npos) {
    return std::unexpected(
        Error::invalid_input("the account id holds a NUL").with_context("open keychain entry"));
  }
  return keychain_target_name(account_id);
}

}  // namespace

const SecretSchema& account_secret_schema() {
  static const SecretSchema schema = {
      kAppIdentifier.data(),
      SECRET_SCHEMA_NONE,
      {
          {kTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return schema;
}

std::string keychain_target_name(std::string_view account_id) {
  return std::string(account_id) + "." + std::string(kAppIdentifier);
}

Result<std::optional<crypto::SecretString>> read_keychain_secret(std::string_view account_id) {
  auto target = entry_target(account_id);
  if (!target) return std::unexpected(std::move(target).error());
  constexpr char kContext[] = "read keychain secret";

  const CallDeadline deadline;
  GError* raw_error = nullptr;
  const OwnedSecretValue value(
      secret_password_lookup_binary_sync(&account_secret_schema(), deadline.cancellable(),
                                         &raw_error, kTargetAttribute, target->c_str(), nullptr));
  const OwnedGError error(raw_error);
  if (error) return std::unexpected(store_error(deadline, error.get(), kContext));
  if (!value) return std::nullopt;

  gsize size = 0;
  const gchar* bytes = secret_value_get(value.get(), &size);
  // The stored text must be what write_keychain_secret put there: UTF-8 without a NUL.
  if (!g_utf8_validate_len(bytes, size, nullptr)) {
    return std::unexpected(
        Error::invalid_input("the stored secret is not UTF-8 text").with_context(kContext));
  }
  return crypto::SecretString(std::string_view(bytes, size));
}

Result<void> write_keychain_secret(std::string_view account_id,
                                   const crypto::SecretString& secret_key) {
  auto target = entry_target(account_id);
  if (!target) return std::unexpected(std::move(target).error());
  const std::string user(account_id);
  const std::string label = "Tarnwick account key (" + user + ")";

  // libsecret keeps its copy in memory that it wipes on release.
  const OwnedSecretValue value(
      secret_value_new(secret_key.c_str(), static_cast<gssize>(secret_key.size()), "text/plain"));
  const CallDeadline deadline;
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_store_binary_sync(
      &account_secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
      deadline.cancellable(), &raw_error, kTargetAttribute, target->c_str(), kUserAttribute,
      user.c_str(), nullptr);
  const OwnedGError error(raw_error);
  if (!stored) return std::unexpected(store_error(deadline, error.get(), "write keychain secret"));
  return {};
}

Result<void> delete_keychain_secret(std::string_view account_id) {
  auto target = entry_target(account_id);
  if (!target) return std::unexpected(std::move(target).error());

  const CallDeadline deadline;
  GError* raw_error = nullptr;
  // FALSE without an error means there was nothing to remove.
  secret_password_clear_sync(&account_secret_schema(), deadline.cancellable(), &raw_error,
                             kTargetAttribute, target->c_str(), nullptr);
  const OwnedGError error(raw_error);
  if (error) return std::unexpected(store_error(deadline, error.get(), "delete keychain secret"));
  return {};
}

}  // namespace tarnwick::desktop
