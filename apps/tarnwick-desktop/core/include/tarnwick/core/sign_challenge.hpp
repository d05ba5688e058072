#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tarnwick/base/error.hpp"
#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/core/account.hpp"

namespace tarnwick::core {

// A sign-in challenge as the coordinator issues it; fields in the order of its array form.
struct LoginChallenge {
  std::string nonce;  // standard Base64 of 32 bytes
  std::string message;
  std::string recipient;
  std::optional<std::string> callback_url;

  bool operator==(const LoginChallenge&) const = default;
};

// An object with these keys (others ignored; callback_url may be null or absent), or an array of
// three or four values in this order.
constexpr auto json_schema(std::type_identity<LoginChallenge>) {
  return json::record<LoginChallenge>(
      "LoginChallenge", json::required("nonce", &LoginChallenge::nonce),
      json::required("message", &LoginChallenge::message),
      json::required("recipient", &LoginChallenge::recipient),
      json::defaulted("callback_url", &LoginChallenge::callback_url));
}

// The answer to a challenge, fields in the order they are written.
struct SignedLogin {
  std::string account_id;
  std::string public_key;  // copied from the account record, never derived from the secret
  std::string message;
  std::string recipient;
  std::string nonce;      // exactly as received
  std::string signature;  // padded standard Base64 of the 64 signature bytes
  std::optional<std::string> callback_url;

  bool operator==(const SignedLogin&) const = default;
};

// Signs the challenge's QIP-413 payload with the seed of `secret_key_text`. Touches no file and
// no store; the caller supplies the account record and the secret.
Result<SignedLogin> sign_challenge(const Account& account, std::string_view secret_key_text,
                                   const LoginChallenge& challenge);

// Compact JSON, keys in field order, callback_url only when present.
std::string write_signed_login(const SignedLogin& login);

}  // namespace tarnwick::core
